#include "link/startup.h"

#include "link/device_io.h"
#include "link/item_reader.h"
#include "link/program_end.h"
#include "link/session.h"
#include "link/status.h"
#include "link/tuning.h"
#include "link/tuning_word.h"
#include "numentry/number_text.h"

namespace devicelink {
namespace {

std::string readConfigItem(Session& session, int itemNumber) {
  ItemRead read = session.configFile->nextItem();
  if (read.kind == ItemRead::Kind::Item) return read.text;
  if (read.kind == ItemRead::Kind::Failed) {
    fatalError(session, kDeviceIoError, Place::StartDeviceLink, session.configFile->readError());
  }
  const std::string item = std::string(kConfigFileName) + " item " + std::to_string(itemNumber);
  if (read.kind == ItemRead::Kind::TooLong) {
    fatalError(session, kUnusableArgument, Place::StartDeviceLink,
               item + " longer than " + std::to_string(kMaxItemLength) + " characters");
  }
  std::string why = read.kind == ItemRead::Kind::Code26 ? " starts with code 26"
                                                        : " missing: the file ended";
  fatalError(session, kInputPastEnd, Place::StartDeviceLink, item + why);
}

}  // namespace

std::string portNameOf(std::string_view item) {
  return std::string(item.substr(0, 4)) + "    ";
}

void startDeviceLink(Session& session) {
  twoTo32();  // worked out here, once, before any conversion needs it
  session.tuning.IncDecMultiplier = 1;

  platform::TextFileResult opened = platform::openTextFile(std::string(kConfigFileName));
  if (!opened.file) fatalError(session, kFileNotFound, Place::StartDeviceLink, opened.reason);
  session.configFile = std::make_unique<FileItemSource>(std::move(opened.file));

  std::string portName = portNameOf(readConfigItem(session, 1));
  openDeviceLink(session, portName);
  queryStatus(session);

  sendFrequencyCommand(session, numentry::NumberValue(readConfigItem(session, 2)));
}

}  // namespace devicelink
