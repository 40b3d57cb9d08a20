#pragma once
// Number entry without a keyboard: the one line comes from the command line,
// what the words print goes to a stream, and a failed line ends the entry.

#include <cstddef>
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
  /// What the words print goes to `out`. With `holdUpTo` above 0 it is held
  /// back until the line has run to its end (so that `out` holds a result
  /// alone): a line that fails gives it to `failedOut` instead, before its
  /// message. Past `holdUpTo` bytes (a line that prints a table, or for
  /// ever) it goes to `out` as it comes, as with `holdUpTo` 0.
  CommandEntryConsole(std::ostream& out, std::ostream& failedOut, std::size_t holdUpTo = 0)
      : out_(out), failedOut_(failedOut), holdUpTo_(holdUpTo) {}

  /// The line the next entry reads (its first item counts, as typed).
  void setLine(std::string line) { line_ = std::move(line); }

  /// After an entry that ended with EndOfInput: the restart message of the
  /// failed line ("STACK EMPTY", "DIVISION BY ZERO", ...), which never went
  /// to a stream. nullopt when the line did not fail.
  std::optional<std::string> takeRestartMessage();

  /// Writes and flushes what the words printed and no stream has got yet:
  /// to `out`, or to `failedOut` when the line did not run to its end and
  /// nothing went to `out` yet. Gives the stream it went to. Call it when
  /// the entry has returned.
  std::ostream& finish(bool ranToEnd);

  void print(std::string_view text) override { current_ += text; }
  void endLine() override;
  /// CLS has no screen to clear here.
  void clearScreen() override {}
  /// The line set before; asked again, the line has failed: no second line.
  numentry::EntryLine readLine() override;
  /// Ctrl-C ends a command-mode run by its signal, not as a break key; but
  /// output that can no longer be written (its reader gone, a full disk)
  /// stops the line, which nobody would see print.
  bool breakRequested() override { return !out_ || !failedOut_; }

 private:
  std::ostream& out_;
  std::ostream& failedOut_;
  const std::size_t holdUpTo_;
  bool streaming_ = false;  // what was printed goes to out_ as it comes
  std::optional<std::string> line_;
  std::string pending_;  // finished lines no stream has got yet
  std::string current_;  // the line being printed
  // The last finished line is held back: the interpreter prints a failed
  // line's message as a line of its own right before it asks for a new
  // line, and that message is written apart from what the words printed.
  std::optional<std::string> held_;
  std::optional<std::string> restartMessage_;
};

/// How an entry from the command line ended.
struct CommandEntry {
  /// The top of the stack; nullopt when the program is to end instead.
  std::optional<double> value;
  /// The exit status when it ends: 0 after BYE or STOP, kExitRefused after
  /// a line that failed (its message then went to `err`), kExitOutputLost
  /// when what the words printed could not be written.
  int status = 0;
};

/// Runs `line` through `entry` with `start` on the stack, as after key F or
/// R; `referenceFrequency` is what REF pushes. What the words print is
/// written and flushed when it returns, before any message on `err`.
CommandEntry runCommandEntry(numentry::NumberEntry& entry, CommandEntryConsole& console,
                             const std::string& line, double start, double referenceFrequency,
                             std::ostream& err);

}  // namespace app
