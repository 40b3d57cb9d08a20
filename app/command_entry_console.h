#pragma once
// Number entry without a keyboard: the one line comes from the command line,
// what the words print goes to a stream, and a failed line ends the entry.

#include <optional>
#include <ostream>
#include <string>

#include "numentry/entry_console.h"

namespace numentry {
class NumberEntry;
}

namespace app {

class CommandEntryConsole : public numentry::EntryConsole {
 public:
  explicit CommandEntryConsole(std::ostream& out) : out_(out) {}

  /// The line the next entry reads (its first item counts, as typed).
  void setLine(std::string line) { line_ = std::move(line); }

  /// After an entry that ended with EndOfInput: the restart message of the
  /// failed line ("STACK EMPTY", "DIVISION BY ZERO", ...), which never went
  /// to the stream. nullopt when the line did not fail.
  std::optional<std::string> takeRestartMessage();

  /// Writes what the words printed and the stream has not got yet. Call it
  /// when the entry has returned.
  void finish();

  void print(std::string_view text) override { current_ += text; }
  void endLine() override;
  /// CLS has no screen to clear here.
  void clearScreen() override {}
  /// The line set before; asked again, the line has failed: no second line.
  std::optional<std::string> readLine() override;
  /// Ctrl-C ends a command-mode run by its signal, not as a break key; but
  /// output that can no longer be written (its reader gone, a full disk)
  /// stops the line, which nobody would see print.
  bool breakRequested() override { return !out_; }

 private:
  std::ostream& out_;
  std::optional<std::string> line_;
  std::string current_;  // the line being printed
  // The last finished line is held back: the interpreter prints a failed
  // line's message as a line of its own right before it asks for a new
  // line, and that message belongs on stderr.
  std::optional<std::string> held_;
  std::optional<std::string> restartMessage_;
};

/// How an entry from the command line ended.
struct CommandEntry {
  /// The top of the stack; nullopt when the program is to end instead.
  std::optional<double> value;
  /// The exit status when it ends: 0 after BYE or STOP, kExitRefused after
  /// a line that failed (its message then went to `err`).
  int status = 0;
};

/// Runs `line` through `entry` with `start` on the stack, as after key F or
/// R; `referenceFrequency` is what REF pushes. What the words print is on
/// the console's stream when it returns.
CommandEntry runCommandEntry(numentry::NumberEntry& entry, CommandEntryConsole& console,
                             const std::string& line, double start, double referenceFrequency,
                             std::ostream& err);

}  // namespace app
