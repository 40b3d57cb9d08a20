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
  platform::OpenResult opened = platform::openSerialPort(*path);
  if (!opened.port) fatalError(session, kDeviceUnavailable, Place::OpenDeviceLink, opened.reason);
  session.link = std::make_unique<DeviceLink>(std::move(opened.port));
}

void closeDeviceLink(Session& session) {
  if (!session.link) return;
  session.link->close();
  session.link.reset();
}

void sendCommand(Session& session, std::string_view command, Place place) {
  platform::WriteResult written = session.link->writeLine(command);
  if (!written.ok) fatalError(session, kDeviceIoError, place, written.reason);
}

std::string readReplyItem(Session& session, Place place) {
  std::string failure;
  ItemRead read = session.link->receiveItem(session.console, failure);
  switch (read.kind) {
    case ItemRead::Kind::Item:
      return std::move(read.text);
    case ItemRead::Kind::TimedOut:
      fatalError(session, kDeviceTimeout, place,
                 "no answer from the device for " +
                     std::to_string(DeviceLink::kCharacterLimit.count() / 1000) + " seconds");
    case ItemRead::Kind::Overdue:
      fatalError(session, kDeviceTimeout, place,
                 "reply item not complete " +
                     std::to_string(DeviceLink::kReplyDeadline.count() / 1000) +
                     " seconds after the command");
    case ItemRead::Kind::TooLong:
      fatalError(session, kUnusableArgument, place,
                 "reply item longer than " + std::to_string(kMaxItemLength) + " characters");
    case ItemRead::Kind::Code26:
      fatalError(session, kInputPastEnd, place, "reply item starts with code 26");
    case ItemRead::Kind::EndOfFile:
    case ItemRead::Kind::Failed:
      break;
  }
  fatalError(session, kDeviceIoError, place, failure.empty() ? "read failed" : failure);
}

}  // namespace devicelink
