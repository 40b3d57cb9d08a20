#include "link/device_io.h"

#include <cctype>
#include <optional>
#include <string>

#include "link/hints.h"
#include "link/session.h"
#include "platform/device_access.h"
#include "platform/path_target.h"

namespace devicelink {
namespace {

/// The item without the blanks that end it and one colon before them
/// ("COM1:", as DOS wrote it). Which names are ports is the platform's
/// (serialPortPath): "COM1X" and "COM1::" stay as they are and are refused.
std::string_view portNameOf(std::string_view item) {
  const std::size_t end = item.find_last_not_of(' ');
  item = item.substr(0, end == std::string_view::npos ? 0 : end + 1);
  if (item.ends_with(':')) item.remove_suffix(1);
  return item;
}

/// The reason behind the "<path>: " that the port's refusals start with.
std::string_view causeOf(std::string_view reason, std::string_view path) {
  const std::string prefix = std::string(path) + ": ";
  if (reason.starts_with(prefix)) reason.remove_prefix(prefix.size());
  return reason;
}

/// A failure on the line, with the port it happened on in front.
std::string onPort(const Session& session, std::string_view reason) {
  const std::string& port = session.link->portText();
  if (port.empty()) return std::string(reason);
  return port + ": " + std::string(reason);
}

/// Opens DeviceLink on `path`; `portText` names the port in every message.
void openPort(Session& session, const std::string& path, const std::string& portText) {
  platform::OpenResult opened = platform::openSerialPort(path);
  if (!opened.port) {
    std::string hint;
    if (opened.failure == platform::OpenFailure::NoPermission) {
      if (std::optional<platform::DeviceAccess> access = platform::deviceAccess(path)) {
        hint = permissionHint(platform::pathTarget(path), *access);
      }
    } else if (opened.holder.pid != 0) {
      hint = inUseHint(opened.holder);
    }
    fatalError(session, kDeviceUnavailable, Place::OpenDeviceLink,
               portText + ": " + std::string(causeOf(opened.reason, path)), hint);
  }
  // The port is ours, but serial programs that look for lock files will
  // not know it: the user should.
  if (!opened.warning.empty()) {
    session.console.write(portText + ": " + opened.warning +
                          "; programs that look for lock files will not see the port in use");
    session.console.endLine();
  }
  session.link = std::make_unique<DeviceLink>(std::move(opened.port), portText);
}

}  // namespace

void openDeviceLink(Session& session, std::string_view item, std::string_view itemName) {
  const std::string_view name = portNameOf(item);
  const std::optional<std::string> path = platform::serialPortPath(name);
  if (!path) {
    fatalError(session, kBadFileName, Place::OpenDeviceLink,
               std::string(itemName) + " \"" + std::string(item) + "\" is not COM1 to COM" +
                   std::to_string(platform::kLastComPort));
  }
  // The name as configured and where it led (links followed), so a message
  // says which device was or was not reached.
  openPort(session, *path, std::string(name) + " -> " + platform::pathTarget(*path));
}

void openDeviceLinkAt(Session& session, const std::string& path) {
  // As given on the command line, and where it leads when that is elsewhere.
  const std::string target = platform::pathTarget(path);
  openPort(session, path, target == path ? path : path + " -> " + target);
}

void openSessionLog(Session& session, const std::string& path) {
  platform::LogFileResult opened = platform::openLogFile(path);
  if (!opened.file) fatalError(session, kFileAccessError, Place::OpenSessionLog, opened.reason);
  session.log = std::make_unique<SessionLog>(std::move(opened.file));
}

void closeDeviceLink(Session& session) {
  if (!session.link) return;
  session.link->close();
  session.link.reset();
}

namespace {

// Every line sent and every item received passes here, and only here.
void logExchange(Session& session, LogDirection direction, std::string_view text, Place place) {
  if (session.log && !session.log->record(direction, text)) {
    session.log.reset();
    fatalError(session, kFileAccessError, place, "the session log cannot be written");
  }
}

}  // namespace

void sendCommand(Session& session, std::string_view command, Place place) {
  // Nobody would see what the device does from here on: it gets nothing
  // more, and the program ends as at the end of the input.
  if (session.console.screenLost()) endOfInput();
  platform::WriteResult written = session.link->writeLine(command);
  if (!written.ok) fatalError(session, kDeviceIoError, place, onPort(session, written.reason));
  // Logged once written: a line the port refused never reached the device,
  // and the log says only what did.
  logExchange(session, LogDirection::Sent, command, place);
}

std::string readReplyItem(Session& session, Place place) {
  std::string failure;
  ItemRead read = session.link->receiveItem(session.console, failure);
  switch (read.kind) {
    case ItemRead::Kind::Item:
      logExchange(session, LogDirection::Received, read.text, place);
      return std::move(read.text);
    case ItemRead::Kind::TimedOut:
      fatalError(session, kDeviceTimeout, place,
                 onPort(session, "no answer from the device for " +
                                     std::to_string(DeviceLink::kCharacterLimit.count() / 1000) +
                                     " seconds"),
                 kNoAnswerHint);
    case ItemRead::Kind::Overdue:
      fatalError(session, kDeviceTimeout, place,
                 onPort(session, "reply item not complete " +
                                     std::to_string(DeviceLink::kReplyDeadline.count() / 1000) +
                                     " seconds after the command"),
                 kNoAnswerHint);
    case ItemRead::Kind::TooLong:
      fatalError(session, kUnusableArgument, place,
                 onPort(session, "reply item longer than " + std::to_string(kMaxItemLength) +
                                     " characters"));
    case ItemRead::Kind::Code26:
      fatalError(session, kInputPastEnd, place, onPort(session, "reply item starts with code 26"));
    case ItemRead::Kind::EndOfFile:
    case ItemRead::Kind::NotAscii:  // a file's, never the line's
    case ItemRead::Kind::Failed:
      break;
  }
  fatalError(session, kDeviceIoError, place,
             onPort(session, failure.empty() ? "read failed" : failure));
}

void discardUntilQuiet(Session& session, Place place) {
  DeviceLink::Discarded dropped = session.link->discardUntilQuiet();
  if (!dropped.bytes.empty()) logExchange(session, LogDirection::Discarded, dropped.bytes, place);
  if (dropped.failed) {
    fatalError(session, kDeviceIoError, place,
               onPort(session, dropped.reason.empty() ? "read failed" : dropped.reason));
  }
}

}  // namespace devicelink
