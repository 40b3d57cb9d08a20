#include "link/device_io.h"

#include <cctype>
#include <string>

#include "link/session.h"

namespace devicelink {
namespace {

/// The name's first four characters are COM1-COM4 in any case and the rest
/// is blank: the four appended blanks, nothing else.
bool isComPortName(std::string_view portName) {
  if (portName.size() < 4) return false;
  for (std::size_t i = 4; i < portName.size(); ++i) {
    if (portName[i] != ' ') return false;
  }
  return std::toupper(static_cast<unsigned char>(portName[0])) == 'C' &&
         std::toupper(static_cast<unsigned char>(portName[1])) == 'O' &&
         std::toupper(static_cast<unsigned char>(portName[2])) == 'M' &&
         portName[3] >= '1' && portName[3] <= '4';
}

}  // namespace

void openDeviceLink(Session& session, std::string_view portName) {
  std::string_view name = portName.substr(0, 4);
  if (!isComPortName(portName)) {
    fatalError(session, kBadFileName, Place::OpenDeviceLink,
               "\"" + std::string(name) + "\" is not COM1 to COM4");
  }
  std::optional<std::string> path = platform::serialPortPath(name);
  if (!path) fatalError(session, kBadFileName, Place::OpenDeviceLink, name);
  openDeviceLinkAt(session, *path);
}

void openDeviceLinkAt(Session& session, const std::string& path) {
  platform::OpenResult opened = platform::openSerialPort(path);
  if (!opened.port) fatalError(session, kDeviceUnavailable, Place::OpenDeviceLink, opened.reason);
  session.link = std::make_unique<DeviceLink>(std::move(opened.port));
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
  // Logged first: the device never gets a line the log does not hold.
  logExchange(session, LogDirection::Sent, command, place);
  platform::WriteResult written = session.link->writeLine(command);
  if (!written.ok) fatalError(session, kDeviceIoError, place, written.reason);
}

std::string readReplyItem(Session& session, Place place) {
  std::string failure;
  ItemRead read = session.link->receiveItem(session.console, failure);
  switch (read.kind) {
    case ItemRead::Kind::Item:
      logExchange(session, LogDirection::Received, read.text, place);
      return std::move(read.text);
    case ItemRead::Kind::TimedOut:
      fatalError(session, kDeviceTimeout, place, "no answer from the device for 2 seconds");
    case ItemRead::Kind::Code26:
      fatalError(session, kInputPastEnd, place, "reply item starts with code 26");
    case ItemRead::Kind::EndOfFile:
    case ItemRead::Kind::Failed:
      break;
  }
  fatalError(session, kDeviceIoError, place, failure.empty() ? "read failed" : failure);
}

}  // namespace devicelink
