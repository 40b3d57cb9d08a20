/*
 * Feeds one line to the number entry and sorts what it prints: to out_ when the line ran to its
 * end or printed past the bound, otherwise to failedOut_. runCommandEntry sets the line, runs the
 * entry, calls finish and only then writes the failure message, so printed lines come before it.
 * The latest ended line is held apart because, on a failure, it becomes that message.
 */
#include "app/command_entry_console.h"

#include "app/exit_status.h"
#include "numentry/number_entry.h"

namespace app {

std::optional<std::string> CommandEntryConsole::takeRestartMessage() {
  std::optional<std::string> message = std::move(restartMessage_);
  restartMessage_.reset();
  return message;
}

std::ostream& CommandEntryConsole::finish(bool ranToEnd) {
  if (held_) pending_ += *held_ + '\n';
  held_.reset();
  if (!current_.empty()) pending_ += current_ + '\n';
  current_.clear();
  std::ostream& to = ranToEnd || streaming_ ? out_ : failedOut_;
  to << pending_;
  pending_.clear();
  to.flush();
  return to;
}

void CommandEntryConsole::endLine() {
  if (held_) pending_ += *held_ + '\n';
  held_ = std::move(current_);
  current_.clear();
  // Not cleared here, so finish sends the rest to out_ too. With a bound of 5, the lines one, two
  // and three pass it at the third endLine, when pending_ holds 8 bytes.
  if (pending_.size() > holdUpTo_) streaming_ = true;
  if (streaming_) {
    out_ << pending_;
    pending_.clear();
  }
}

numentry::EntryLine CommandEntryConsole::readLine() {
  if (line_) {
    numentry::EntryLine line = numentry::EntryLine::entered(std::move(*line_));
    line_.reset();
    return line;
  }
  // A second request means the line did not finish; the held line, such as DIVISION BY ZERO, is
  // taken out before finish would print it as output.
  restartMessage_ = std::move(held_);
  held_.reset();
  return numentry::EntryLine::endOfInput();
}

CommandEntry runCommandEntry(numentry::NumberEntry& entry, CommandEntryConsole& console,
                             const std::string& line, double start, double referenceFrequency,
                             std::ostream& err) {
  console.setLine(line);
  const numentry::EntryEnd end = entry.run(start, referenceFrequency);
  const bool ranToEnd = end == numentry::EntryEnd::Done || end == numentry::EntryEnd::EndProgram;
  const std::ostream& printed = console.finish(ranToEnd);
  switch (end) {
    case numentry::EntryEnd::Done:
      return {entry.top(), kExitDone};
    case numentry::EntryEnd::EndProgram:
      return {std::nullopt, printed ? kExitDone : kExitOutputLost};
    case numentry::EntryEnd::Abandoned:  // no keyboard here: never
    case numentry::EntryEnd::EndOfInput:
      break;
  }
  err << console.takeRestartMessage().value_or("the line was not finished") << '\n';
  err.flush();
  return {std::nullopt, printed ? kExitRefused : kExitOutputLost};
}

}  // namespace app
