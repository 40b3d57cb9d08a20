#include "link/device_io.h"

#include <string>

#include "link/hints.h"
#include "link/session.h"

namespace devicelink {
namespace {

/// A failure on the line, with the port it happened on in front.
std::string onPort(const Session& session, std::string_view reason) {
  const std::string& port = session.link->portText();
  if (port.empty()) return std::string(reason);
  return port + ": " + std::string(reason);
}

}  // namespace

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
