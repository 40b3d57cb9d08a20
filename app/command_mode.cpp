#include "app/command_mode.h"

#include <chrono>
#include <cmath>
#include <ostream>

#include "app/backup.h"
#include "app/calculator.h"
#include "app/command_console.h"
#include "app/command_entry_console.h"
#include "app/command_line.h"
#include "app/exit_status.h"
#include "app/repeat_schedule.h"
#include "app/status_output.h"
#include "link/entry_commands.h"
#include "link/program_end.h"
#include "link/screen_text.h"
#include "link/session.h"
#include "link/session_log.h"
#include "link/startup.h"
#include "link/status.h"
#include "link/tuning.h"
#include "numentry/line_check.h"
#include "numentry/number_entry.h"
#include "numentry/typed_line.h"
#include "platform/fd_stream.h"
#include "platform/stop_signals.h"
#include "platform/text_file.h"

namespace app {
namespace {

using devicelink::Session;

// The last status, timed by its query as JSON always is and as text is with
// --every. False when stdout is gone (its reader ended: SIGPIPE is ignored).
bool printStatus(std::ostream& out, const Session& session, const CommandLine& line) {
  if (line.json) {
    out << statusJson(session.device);
  } else {
    if (line.everySeconds) out << devicelink::utcTimestamp(session.device.QueryTime) << ' ';
    out << statusText(session.device);
  }
  out << '\n' << std::flush;
  return static_cast<bool>(out);
}

// Why EXPR, run to its end, made no value of its own, or nullopt. The keys
// take the top of the stack whatever lies there; a script that read below
// the stack, or LX before anything was printed, meant no such value.
std::optional<std::string> valueRefusal(const numentry::NumberEntry& entry) {
  if (const std::optional<numentry::LooseRead>& loose = entry.looseRead()) {
    std::string token = "'";
    token += devicelink::screenSafe(loose->token);
    token += '\'';
    switch (loose->kind) {
      case numentry::LooseRead::Kind::BelowStack:
        return "stack underflow at " + token + ": it takes more values than the stack holds";
      case numentry::LooseRead::Kind::LastXUnset:
        return "LX at " + token + " before any '.' printed a value: it would give 0";
    }
  }
  if (entry.depth() == 0) return std::string("EXPR leaves no value: the stack is empty at its end");
  return std::nullopt;
}

// Keys F and R without the keyboard: the status query, the argument as the
// typed line with the value being changed (`value` of the device state) on
// the stack, then the key's own operation with the result. The exit status
// when the line ends the program instead (BYE or STOP, 0; a failed line, or
// one that made no value, 1).
std::optional<int> enterThen(Session& session, CommandEntryConsole& entryConsole, std::ostream& err,
                             const CommandLine& line, double devicelink::DeviceState::*value,
                             void (*operation)(Session&, double)) {
  devicelink::queryStatus(session);
  const CommandEntry result = runCommandEntry(session.entry, entryConsole, line.argument, session.device.*value,
                                              session.device.ReferenceFrequency, err);
  if (!result.value) return result.status;
  if (const std::optional<std::string> refusal = valueRefusal(session.entry)) {
    err << *refusal << '\n' << std::flush;
    return kExitRefused;
  }
  operation(session, *result.value);
  return std::nullopt;
}

int showDryRun(std::ostream& out, const CommandLine& line, std::string_view command);

// backup: the status query, then its object on stdout or in FILE, whole or
// not at all. A state that a restore could not give back is no backup.
int writeBackup(Session& session, std::ostream& out, std::ostream& err, const CommandLine& line) {
  devicelink::queryStatus(session);
  if (const std::optional<std::string> refusal = restoreRefusal(backupOf(session.device))) {
    err << "backup: no backup written: a restore could not give the device back what it reports: " << *refusal
        << '\n' << std::flush;
    return kExitRefused;
  }
  const std::string text = backupJson(session.device) + "\n";
  if (line.argument.empty() || line.argument == "-") {
    out << text << std::flush;
    return out ? kExitDone : kExitOutputLost;
  }
  if (const std::string failure = platform::replaceFile(line.argument, text); !failure.empty()) {
    err << "backup: " << failure << " (no backup written)\n" << std::flush;
    return kExitRefused;
  }
  return kExitDone;
}

// restore, with the backup read and checked: the status query, then the
// three steps, or with --dry-run the three lines they would send.
std::optional<int> restoreBackup(Session& session, std::ostream& out, std::ostream& err, const CommandLine& line,
                                 const Backup& backup) {
  devicelink::queryStatus(session);
  if (!line.dryRun) {
    const int status = restoreDevice(session, backup, err);
    if (status != kExitDone) return status;
    return std::nullopt;
  }
  const std::vector<std::string> lines = restoreLines(session.device, backup);
  if (lines.empty()) {
    err << "Reported word is not 8 hex digits: not sent\n" << std::flush;
    return kExitRefused;
  }
  for (const std::string& command : lines) {
    if (const int status = showDryRun(out, line, command); status != kExitDone) return status;
  }
  return kExitDone;
}

// Runs the device command. nullopt when it ran to its end and what its row
// `prints` is yet to come; the exit status when the program ends otherwise
// (a command that prints its own output ends here too).
std::optional<int> runDeviceCommand(Session& session, CommandEntryConsole& entryConsole, std::ostream& out,
                                    std::ostream& err, const CommandLine& line, const std::optional<Backup>& backup) {
  switch (line.command) {
    case Command::Status:
      devicelink::queryStatus(session);
      break;
    case Command::Set:
      return enterThen(session, entryConsole, err, line, &devicelink::DeviceState::OutputFrequency,
                       devicelink::sendFrequencyCommand);
    case Command::Step:
      devicelink::queryStatus(session);
      devicelink::step(session, std::fabs(static_cast<double>(line.steps)),
                       line.steps < 0 ? devicelink::StepDirection::Down : devicelink::StepDirection::Up);
      break;
    case Command::Word:
      devicelink::queryStatus(session);
      devicelink::sendWordCommand(session, line.word);
      break;
    case Command::Ref:
      return enterThen(session, entryConsole, err, line, &devicelink::DeviceState::ReferenceFrequency,
                       devicelink::setReferenceFrequency);
    case Command::Store:
      devicelink::storeInEeprom(session);
      break;
    case Command::Serial:
      devicelink::queryStatus(session);
      devicelink::setSerialNumber(session, numentry::firstTypedItem(line.argument));
      break;
    case Command::Calibrate:
      devicelink::queryStatus(session);
      devicelink::calibrateReference(session, line.measuredHz);
      break;
    case Command::Backup:
      return writeBackup(session, out, err, line);
    case Command::Restore:
      return restoreBackup(session, out, err, line, *backup);
    case Command::None:
    case Command::Calc:
      break;
  }
  return std::nullopt;
}

// A slot whose status was not in the device's form: its error line on
// stderr, with the time as the status lines have it; with --json also an
// object in place of the status object, so each slot has its line.
bool printSlotFault(std::ostream& out, std::ostream& err, const CommandLine& line, const std::string& fault) {
  const std::string time = devicelink::utcTimestamp(std::chrono::system_clock::now());
  const std::string error = devicelink::errorLine(devicelink::kUnusableArgument, devicelink::Place::QueryStatus, fault);
  err << time << ' ' << error << '\n' << std::flush;
  if (!line.json) return true;
  out << "{\"time\":" << jsonString(time) << ",\"error\":" << jsonString(error) << "}\n" << std::flush;
  return static_cast<bool>(out);
}

// Waits until the current slot's query is due; true when a stop is
// requested meanwhile. A wait that ends past its slot because the program
// was stopped (SIGSTOP, SIGTSTP) and continued goes on to the next slot.
bool waitForSlot(RepeatSchedule& schedule, const platform::StopSignals& stop) {
  for (;;) {
    const RepeatSchedule::Clock::time_point now = RepeatSchedule::Clock::now();
    const RepeatSchedule::Clock::time_point due = schedule.dueAt(now);
    if (due <= now) return false;
    if (stop.waitFor(due - now)) return true;
  }
}

// status --every: one line per query, on the grid of RepeatSchedule, until
// --count lines or SIGINT/SIGTERM; the line in progress is always finished.
// A slot without a status in the device's form is reported and the run
// goes on, to end with error 5.
int repeatStatus(std::ostream& out, std::ostream& err, Session& session, const CommandLine& line,
                 const platform::StopSignals& stop) {
  using Clock = RepeatSchedule::Clock;
  // Rounded, not cut: in binary a decimal interval may fall just short of
  // its whole nanoseconds, and the grid would lose that on every period.
  const auto interval = std::chrono::round<Clock::duration>(std::chrono::duration<double>(*line.everySeconds));
  RepeatSchedule schedule(Clock::now(), interval);
  int status = kExitDone;
  for (std::int64_t printed = 0; !stop.requested();) {
    if (std::optional<std::string> fault = devicelink::queryStatusOrFault(session)) {
      status = devicelink::kUnusableArgument;
      if (!printSlotFault(out, err, line, *fault)) return kExitOutputLost;
    } else if (!printStatus(out, session, line)) {
      return kExitOutputLost;
    }
    if (line.count && ++printed >= *line.count) break;
    schedule.next(Clock::now());
    if (waitForSlot(schedule, stop)) break;
  }
  return status;
}

// set, ref and calc run EXPR as a script wrote it: a token that is neither
// a word nor a number, or text that the typed-line rule would drop, would
// change the device by a value nobody wrote. The refusal, or nullopt.
std::optional<std::string> expressionRefusal(const CommandLine& line) {
  const CommandRow& command = commandRow(line.command);
  if (command.argument != Argument::Expression) return std::nullopt;
  const std::optional<numentry::LineFault> fault = numentry::strictLineFault(line.argument);
  // An empty EXPR that changes nothing (calc) shows the 0 it starts with;
  // set and ref would send the device's own value back, which nobody asks
  // for on purpose.
  if (!fault || (fault->kind == numentry::LineFault::Kind::NoToken && !command.changesDevice)) {
    return std::nullopt;
  }
  std::string shown = "'";
  shown += devicelink::screenSafe(fault->text);
  shown += '\'';
  std::string reason;
  switch (fault->kind) {
    case numentry::LineFault::Kind::UnknownToken:
      reason = "unknown word ";
      reason += shown;
      break;
    case numentry::LineFault::Kind::TextAfterItem:
      reason = fault->text.front() == ',' ? "EXPR ends at its first comma: " : "EXPR ends at its closing quote: ";
      reason += shown;
      reason += " would be ignored";
      break;
    case numentry::LineFault::Kind::NoToken:
      reason = "EXPR is empty";
      break;
  }
  return reason;
}

// serial TEXT is the field itself, taken whole or refused: nothing the
// typed-item rule would drop (a comma and what follows, text after the
// closing quote, the blanks in front), no unclosed quote, no more than the
// field's 8 characters, each printable ASCII. An empty argument (an unset
// shell variable) is refused; '""' clears the field on purpose. The
// refusal, or nullopt.
std::optional<std::string> serialRefusal(const CommandLine& line) {
  if (commandRow(line.command).argument != Argument::Text) return std::nullopt;
  constexpr std::size_t kSerialField = 8;
  if (line.argument.empty()) return std::string("TEXT is empty: '\"\"' clears the serial field");
  const numentry::TypedItem typed = numentry::splitTypedItem(line.argument);
  if (typed.quote == numentry::TypedItem::Quote::Unclosed) {
    return std::string("TEXT opens a double quote that it does not close");
  }
  if (typed.rest.find_first_not_of(" \t") != std::string::npos) {
    return std::string(typed.rest.front() == ',' ? "TEXT ends at its first comma: '"
                                                 : "TEXT ends at its closing quote: '") +
           devicelink::screenSafe(typed.rest) + "' would be dropped";
  }
  if (typed.skipped > 0 && typed.quote == numentry::TypedItem::Quote::None) {
    return std::string("the blanks in front of TEXT would be dropped: quote TEXT to keep them");
  }
  if (typed.item.size() > kSerialField) {
    return "TEXT is " + std::to_string(typed.item.size()) + " characters long; the serial field holds " +
           std::to_string(kSerialField);
  }
  for (const char c : typed.item) {
    const auto byte = static_cast<unsigned char>(c);
    if (!devicelink::isPrintableAscii(byte)) {
      std::string shown;
      devicelink::appendEscapedByte(shown, "0x", byte);
      return "TEXT holds the byte " + shown + ", which is not printable ASCII";
    }
  }
  return std::nullopt;
}

// --dry-run: the line a change would send, on stdout instead of the line.
int showDryRun(std::ostream& out, const CommandLine& line, std::string_view command) {
  if (line.json) {
    out << "{\"would_send\":" << jsonString(command) << "}\n";
  } else {
    out << devicelink::screenSafe(command) << '\n';
  }
  out.flush();
  return out ? kExitDone : kExitOutputLost;
}

}  // namespace

int runCommand(const CommandLine& line) {
  platform::FdOstream out(1);
  platform::FdOstream err(2);
  std::optional<std::string> refusal = expressionRefusal(line);
  if (!refusal) refusal = serialRefusal(line);
  if (refusal) {
    err << *refusal << '\n' << std::flush;
    return kExitRefused;
  }
  // A restore reads its file whole before anything is opened: a file that
  // is no backup, or holds what the device cannot take, sends nothing.
  std::optional<Backup> backup;
  if (line.command == Command::Restore) {
    std::variant<Backup, std::string> read = readBackupFile(line.argument);
    if (const std::string* reason = std::get_if<std::string>(&read)) {
      err << "restore: " << devicelink::screenSafe(*reason) << " (nothing sent)\n" << std::flush;
      return kExitRefused;
    }
    backup = std::get<Backup>(read);
  }
  if (line.command == Command::Calc) {
    const int status = runCalculator(line.argument, out, err);
    return out ? status : kExitOutputLost;
  }

  // Caught from the start, so that a stop before the first line still ends
  // cleanly, with status 0.
  std::optional<platform::StopSignals> stop;
  if (line.everySeconds) stop.emplace();

  CommandConsole console(err);
  // stdout holds the result alone: what EXPR prints goes to stderr, in
  // order with the messages there.
  CommandEntryConsole entryConsole(err, err);
  numentry::NumberEntry entry(entryConsole);
  Session session(console, entryConsole, entry);
  session.reporting = devicelink::Reporting::Command;
  if (line.dryRun) session.dryRun = [&](std::string_view command) { return showDryRun(out, line, command); };
  try {
    devicelink::openLink(session, linkSettingsOf(line), devicelink::LinkUse::Command);
    if (stop) return repeatStatus(out, err, session, line, *stop);
    if (std::optional<int> ended = runDeviceCommand(session, entryConsole, out, err, line, backup)) {
      return out ? *ended : kExitOutputLost;
    }
    if (commandRow(line.command).prints == Output::StatusLine && !printStatus(out, session, line)) {
      return kExitOutputLost;
    }
  } catch (const devicelink::ProgramEnd& end) {
    console.finish();
    return end.status;
  }
  return kExitDone;
}

}  // namespace app
