/*
 * Turns documents into shell commands in three steps. Markdown or manual-page text is first split
 * into snippets, each with its line number in the document. Blocks are then cut into whole
 * commands, with bash itself asked whether the lines gathered so far parse. Last, a small shell
 * scanner lists the words that stand where a command would run, descending into substitutions. The
 * steps share no state, but line numbers pass from the first to the second, so every index shift
 * here must keep them right.
 */
#include "tests/document_examples.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <sstream>

namespace e2e {

namespace {

// A line end at the very end of the text adds no empty last line, and empty text gives no lines.
// Callers number lines by index from this result.
std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// Counts blanks only, not tabs. A line of nothing but blanks counts as indented by its whole
// length, so the result never exceeds the line's size.
std::size_t indentOf(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? line.size() : first;
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\n");
  return std::string(text.substr(first, last - first + 1));
}

/// Inline code spans of a paragraph (its lines joined by line ends): a run
/// of backticks up to the next run of the same length; a line end inside
/// reads as a blank.
void inlineSpans(const std::string& paragraph, int firstLine, std::vector<Snippet>& out) {
  std::size_t at = 0;
  while ((at = paragraph.find('`', at)) != std::string::npos) {
    std::size_t ticks = paragraph.find_first_not_of('`', at);
    if (ticks == std::string::npos) return;
    const std::string fence = paragraph.substr(at, ticks - at);
    // The search starts behind the opening run, so a shorter run inside stays text: in ``a`b`` the
    // fence is two backticks, and the lone one at index 3 does not close the span, which reads
    // a`b.
    const std::size_t close = paragraph.find(fence, ticks);
    if (close == std::string::npos) return;
    std::string text = paragraph.substr(ticks, close - ticks);
    for (char& c : text) {
      if (c == '\n') c = ' ';
    }
    const int line =
        firstLine + static_cast<int>(std::count(paragraph.begin(), paragraph.begin() + static_cast<long>(at), '\n'));
    out.push_back({Snippet::Kind::Inline, line, trimmed(text), ""});
    at = close + fence.size();
  }
}

/// The arguments of a macro line, double quotes grouping ("" inside them is
/// a quote).
std::vector<std::string> macroArguments(std::string_view rest) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && rest[i] == ' ') ++i;
    if (i >= rest.size()) break;
    std::string argument;
    if (rest[i] == '"') {
      for (++i; i < rest.size(); ++i) {
        if (rest[i] == '"') {
          // A doubled quote stands for one quote and does not end the argument: "a ""b"" c" gives
          // the single argument a "b" c.
          if (i + 1 < rest.size() && rest[i + 1] == '"') {
            argument += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        argument += rest[i];
      }
    } else {
      while (i < rest.size() && rest[i] != ' ') argument += rest[i++];
    }
    arguments.push_back(argument);
  }
  return arguments;
}

// Asks bash to parse the text without running it (-n). The child's three standard streams lead to
// /dev/null, so syntax errors stay out of the caller's output. If bash cannot be started, the exit
// status 127 reads as not complete.
bool completeForBash(const std::string& text) {
  // Tested before bash is asked, because a backslash at the end announces a further line even
  // where the text so far would parse.
  if (text.ends_with('\\')) return false;
  const pid_t pid = ::fork();
  // Without a child there is no answer; true makes the caller stop joining and take the text as it
  // is.
  if (pid < 0) return true;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl("/bin/bash", "bash", "-n", "-c", text.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait. Giving up then would leave status at 0, which reads below as
  // a successful exit, and the child would not be reaped.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// The command of a crontab line: what follows the five time fields.
std::string cronCommand(const std::string& line) {
  // Extraction skips any run of blanks between the fields, and getline then takes the rest with
  // its inner spacing intact. A line with fewer than five fields gives an empty command.
  std::istringstream fields(line);
  std::string field;
  for (int i = 0; i < 5; ++i) {
    if (!(fields >> field)) return {};
  }
  std::string command;
  std::getline(fields, command);
  return trimmed(command);
}

// Characters that end a word and a command. The line end is one of them, so each line of a loop's
// body starts a new command. Redirection signs are not: in "done <f" the <f is an ordinary word.
constexpr std::string_view kOperators = ";&|()\n";

/// The text of a $( ... ) from just behind its "(" to its matching ")",
/// quotes respected; `at` ends behind the ")".
std::string substitution(std::string_view text, std::size_t& at) {
  std::string inner;
  // Starts at 1 for the "(" the caller has already passed. Inner pairs raise and lower it, so only
  // the matching ")" brings it to 0; parentheses inside quotes are not counted.
  int depth = 1;
  char quote = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      ++at;
      return inner;
    }
    inner += c;
  }
  return inner;
}

// Reads one word at a time and appends to words, which recursive calls for substitutions share.
// Those calls happen while the outer word is still being read, so their commands are listed even
// when the outer word is an argument or an assignment.
void collectCommandWords(std::string_view text, std::vector<std::string>& words) {
  static constexpr std::array<std::string_view, 16> kPrefixes = {
      "sudo", "env",   "exec", "time",  "nice", "nohup", "command", "!",
      "do",   "then",  "else", "elif",  "if",   "while", "until",   "{"};
  // True while the next word could be a command's name. Operators other than ")" set it again;
  // assignments, prefixes and timeout's duration leave it set, so the search moves on to the
  // following word.
  bool commandPosition = true;
  bool durationNext = false;  // behind timeout
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    if (kOperators.find(c) != std::string_view::npos) {
      commandPosition = c != ')';
      ++i;
      continue;
    }
    std::string word;
    bool quoted = false;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' &&
           kOperators.find(text[i]) == std::string_view::npos) {
      const char w = text[i];
      if (w == '\'') {
        const std::size_t close = text.find('\'', i + 1);
        const std::size_t end = close == std::string_view::npos ? text.size() : close;
        // Single-quoted text is taken literally, so operators in it start no command: echo 'a; b'
        // yields only echo. Without a closing quote it runs to the end of the text.
        word.append(text.substr(i + 1, end - i - 1));
        i = end == text.size() ? end : end + 1;
        quoted = true;
      } else if (w == '"') {
        quoted = true;
        for (++i; i < text.size() && text[i] != '"'; ++i) {
          if (text[i] == '\\' && i + 1 < text.size()) {
            word += text[++i];
          } else if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '(') {
            i += 2;
            collectCommandWords(substitution(text, i), words);
            // substitution leaves i behind the ")", and the loop's own ++i would then skip a
            // character, perhaps the closing quote.
            --i;
          } else if (text[i] == '`') {
            const std::size_t close = text.find('`', i + 1);
            const std::size_t end = close == std::string_view::npos ? text.size() : close;
            collectCommandWords(text.substr(i + 1, end - i - 1), words);
            i = end;
          } else {
            word += text[i];
          }
        }
        if (i < text.size()) ++i;
      } else if (w == '$' && i + 1 < text.size() && text[i + 1] == '(') {
        i += 2;
        collectCommandWords(substitution(text, i), words);
        // A placeholder keeps the word from being empty, so that a word made of nothing but a
        // substitution can be told from a name below.
        word += "$()";
      } else if (w == '`') {
        const std::size_t close = text.find('`', i + 1);
        const std::size_t end = close == std::string_view::npos ? text.size() : close;
        collectCommandWords(text.substr(i + 1, end - i - 1), words);
        i = end == text.size() ? end : end + 1;
        word += "``";
      } else if (w == '\\' && i + 1 < text.size()) {
        word += text[i + 1];
        i += 2;
      } else {
        word += w;
        ++i;
      }
    }
    if (!commandPosition) continue;
    if (durationNext) {
      // Options of timeout are passed over, and the first word without a dash is the duration: in
      // "timeout 5 fe5680a status" the 5 is used up here and fe5680a becomes the command.
      if (!word.starts_with('-')) durationNext = false;
      continue;
    }
    const std::size_t equals = word.find('=');
    // The first character outside letters, digits and underscore must be the "=" itself. For A=1
    // both positions are 1, an assignment; for --port=x the first such character is at 0, so it is
    // not one.
    const bool assignment = !quoted && equals != std::string::npos && equals > 0 &&
                            word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") == equals;
    if (assignment) continue;
    if (std::find(kPrefixes.begin(), kPrefixes.end(), word) != kPrefixes.end()) continue;
    if (word == "timeout") {
      durationNext = true;
      continue;
    }
    // A substitution in a command's place runs what it printed: no name.
    if (word != "``" && word != "$()") words.push_back(word);
    commandPosition = false;
  }
}

}  // namespace

std::vector<Snippet> markdownSnippets(std::string_view document) {
  std::vector<Snippet> snippets;
  const std::vector<std::string> lines = linesOf(document);
  std::string paragraph;
  int paragraphLine = 0;
  // Called before a block is added and at the end of the document, so the snippets come out in
  // document order. Paragraph lines are gathered first because an inline span may cross a line
  // end.
  auto endParagraph = [&] {
    if (!paragraph.empty()) inlineSpans(paragraph, paragraphLine, snippets);
    paragraph.clear();
  };
  bool previousBlank = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int number = static_cast<int>(i) + 1;
    const std::size_t indent = indentOf(line);
    const std::string_view content = std::string_view(line).substr(std::min(indent, line.size()));
    if (content.starts_with("```") || content.starts_with("~~~")) {
      endParagraph();
      const std::string fence(content.substr(0, 3));
      // The text starts on the line behind the fence, hence number + 1.
      Snippet block{Snippet::Kind::Block, number + 1, "", trimmed(content.substr(3))};
      for (++i; i < lines.size(); ++i) {
        std::string_view inner = lines[i];
        if (inner.substr(std::min(indentOf(inner), inner.size())).starts_with(fence)) break;
        // Takes off at most the fence's own indent, so a block inside a list item loses the item's
        // indent but keeps its relative one.
        inner.remove_prefix(std::min(indent, indentOf(inner)));
        block.text.append(inner).append("\n");
      }
      // The blank matters: "sh run" marks a run block, while "run" alone is an ordinary block's
      // info string.
      if (block.info.ends_with(" run")) block.kind = Snippet::Kind::RunBlock;
      if (!block.info.starts_with("text")) snippets.push_back(block);
      previousBlank = false;
      continue;
    }
    if (blank(line)) {
      endParagraph();
      previousBlank = true;
      continue;
    }
    // Indented lines directly below paragraph text continue that paragraph, so a block needs a
    // blank line or the document's start before it.
    if (previousBlank && indent >= 4 && paragraph.empty()) {
      // An indented code block: to the next line indented less, blank
      // lines inside it included.
      Snippet block{Snippet::Kind::Block, number, "", ""};
      std::size_t j = i;
      for (; j < lines.size() && (blank(lines[j]) || indentOf(lines[j]) >= indent); ++j) {
        // A blank line may be shorter than the indent, where substr would throw, so it is written
        // as an empty line.
        block.text.append(blank(lines[j]) ? "" : lines[j].substr(indent)).append("\n");
      }
      snippets.push_back(block);
      i = j - 1;
      // The block may have swallowed trailing blank lines. Remembering that lets a following block
      // with a smaller indent of at least 4 be recognised.
      previousBlank = blank(lines[i]);
      continue;
    }
    if (paragraph.empty()) paragraphLine = number;
    paragraph.append(line).append("\n");
    previousBlank = false;
  }
  endParagraph();
  return snippets;
}

// Works in a single pass over the source, so a backslash produced by \e is not read again as the
// start of an escape. A lone backslash at the end is copied.
std::string manualText(std::string_view roff) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kNamed = {{
      {"aq", "'"}, {"dq", "\""}, {"ti", "~"}, {"ha", "^"}, {"rs", "\\"}, {"co", "\u00a9"},
      {"mu", "\u00d7"}, {"di", "\u00f7"}, {"em", "\u2014"}, {"en", "\u2013"}, {"bu", "\u2022"},
      {"lq", "\u201c"},
  }};
  std::string text;
  for (std::size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] != '\\' || i + 1 >= roff.size()) {
      text += roff[i];
      continue;
    }
    const char next = roff[++i];
    if (next == '-' || next == '.' || next == ' ') {
      text += next;
    } else if (next == 'e') {
      text += '\\';
    } else if (next == '&') {
    } else if (next == 'f' && i + 1 < roff.size()) {
      ++i;  // the font's letter
    } else if (next == '(' && i + 2 < roff.size()) {
      const std::string_view name = roff.substr(i + 1, 2);
      i += 2;
      bool known = false;
      for (const auto& [escape, character] : kNamed) {
        if (escape == name) {
          text.append(character);
          known = true;
        }
      }
      // An unknown name stays as written, so it shows up in the snippet instead of vanishing.
      if (!known) text.append("\\(").append(name);
    } else {
      text += '\\';
      text += next;
    }
  }
  return text;
}

std::vector<Snippet> manualSnippets(std::string_view page) {
  std::vector<Snippet> snippets;
  const std::vector<std::string> lines = linesOf(page);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int number = static_cast<int>(i) + 1;
    if (line == ".EX") {
      Snippet block{Snippet::Kind::Block, number + 1, "", ""};
      // Without an .EE the block runs to the end of the page.
      for (++i; i < lines.size() && lines[i] != ".EE"; ++i) {
        block.text.append(manualText(lines[i])).append("\n");
      }
      snippets.push_back(block);
      continue;
    }
    if (line.starts_with(".")) {
      const std::size_t space = line.find(' ');
      const std::string macro = line.substr(0, space);
      if (space == std::string::npos) continue;
      const std::vector<std::string> arguments = macroArguments(std::string_view(line).substr(space + 1));
      std::vector<std::string> bold;
      if (macro == ".B") {
        std::string all;
        for (const std::string& a : arguments) all += (all.empty() ? "" : " ") + a;
        bold.push_back(all);
      } else if (macro == ".BR" || macro == ".BI" || macro == ".RB" || macro == ".IB") {
        // These macros alternate two fonts over their arguments, and the letter order says which
        // comes first. For ".RB ( fe5680a.exe ," bold starts at index 1, so only fe5680a.exe is
        // taken.
        const std::size_t first = macro == ".BR" || macro == ".BI" ? 0 : 1;
        for (std::size_t a = first; a < arguments.size(); a += 2) bold.push_back(arguments[a]);
      }
      for (const std::string& b : bold) {
        snippets.push_back({Snippet::Kind::Inline, number, trimmed(manualText(b)), ""});
      }
      continue;
    }
    for (std::size_t at = line.find("\\fB"); at != std::string::npos; at = line.find("\\fB", at + 3)) {
      std::size_t end = line.find("\\f", at + 3);
      // Any font change ends the bold text, or else the line does. The escapes are undone only
      // after this search, since manualText would remove the font marks it relies on.
      if (end == std::string::npos) end = line.size();
      snippets.push_back(
          {Snippet::Kind::Inline, number, trimmed(manualText(line.substr(at + 3, end - at - 3))), ""});
    }
  }
  return snippets;
}

std::vector<ShellCommand> shellCommands(const Snippet& snippet) {
  if (snippet.kind == Snippet::Kind::Inline) return {{snippet.line, snippet.text}};
  const std::vector<std::string> lines = linesOf(snippet.text);
  std::vector<ShellCommand> commands;
  const bool crontab = snippet.info.starts_with("crontab");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string first = trimmed(lines[i]);
    if (first.empty() || first.starts_with("#")) continue;
    if (crontab) {
      // Crontab lines are never joined: each stands alone, and bash could not parse the time
      // fields usefully.
      commands.push_back({snippet.line + static_cast<int>(i), cronCommand(first)});
      continue;
    }
    std::string text = lines[i];
    std::size_t j = i;
    while (!completeForBash(text) && j + 1 < lines.size()) text += "\n" + lines[++j];
    if (!completeForBash(text)) {
      // Going back to the first line lets the lines tried in vain be examined again, each as a
      // possible start of a command.
      j = i;  // never complete: not shell, or cut off; each line alone
      text = lines[i];
    }
    commands.push_back({snippet.line + static_cast<int>(i), text});
    i = j;
  }
  return commands;
}

std::vector<std::string> commandWords(std::string_view command) {
  std::vector<std::string> words;
  collectCommandWords(command, words);
  return words;
}

}  // namespace e2e
