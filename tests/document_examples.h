#pragma once
// The shell examples of the documents: found in Markdown (fenced and
// indented code blocks, inline code) and in manual pages (.EX blocks, bold
// text), cut into whole shell commands, for running them against the
// simulator (document_examples_test.cpp).

#include <string>
#include <string_view>
#include <vector>

namespace e2e {

/// A piece of a document that may hold shell commands.
struct Snippet {
  enum class Kind {
    Block,     ///< a code block: its lines are commands, taken one by one
    Inline,    ///< inline code or bold text: one command
    RunBlock,  ///< a fenced block marked "run" (```sh run): meant to run as a
               ///< whole, in document order, in a directory set up for it
  };
  Kind kind = Kind::Block;
  int line = 0;      ///< of its first line in the document
  std::string text;  ///< as the reader sees it (a manual page's escapes undone)
  std::string info;  ///< a fenced block's info string ("sh run", "crontab run")
};

/// The snippets of a Markdown document, in order. Fenced blocks whose info
/// string starts with "text" are output, not commands, and are left out.
std::vector<Snippet> markdownSnippets(std::string_view document);

/// The snippets of a manual page: .EX/.EE blocks, bold macro arguments
/// (.B, .BR, .RB, .BI, .IB) and \fB...\fP in running text.
std::vector<Snippet> manualSnippets(std::string_view page);

/// A manual page's text as the reader sees it: \- \(aq \(dq \e and the like
/// as their characters, font changes and \& removed.
std::string manualText(std::string_view roff);

/// One whole shell command of a snippet: a line, or the lines of a compound
/// command (a loop, a continued line) that only make sense together.
struct ShellCommand {
  int line = 0;  ///< in the document
  std::string text;
};

/// The whole commands of a block, in order: lines are joined while the text
/// so far is not a complete command for `bash -n` (or ends in a backslash);
/// blank and comment lines are left out. Lines that never complete (a
/// message quoted in the block) come out one by one.
std::vector<ShellCommand> shellCommands(const Snippet& snippet);

/// The words that stand where a shell runs a command (after assignments and
/// sudo, env, exec, time, timeout DURATION, and keywords such as do or then),
/// in order, within $(...) and `...` too.
std::vector<std::string> commandWords(std::string_view command);

}  // namespace e2e
