#include "link/startup.h"

#include "link/device_io.h"
#include "link/hints.h"
#include "link/item_reader.h"
#include "link/program_end.h"
#include "link/session.h"
#include "link/status.h"
#include "link/tuning.h"
#include "link/tuning_word.h"
#include "numentry/number_text.h"

namespace devicelink {
namespace {

std::string readConfigItem(Session& session, const LinkSettings& settings, int itemNumber) {
  ItemRead read = session.configFile->nextItem();
  if (read.kind == ItemRead::Kind::Item) return read.text;
  if (read.kind == ItemRead::Kind::Failed) {
    fatalError(session, kDeviceIoError, Place::StartDeviceLink, session.configFile->readError());
  }
  const std::string item = settings.configFile + " item " + std::to_string(itemNumber);
  if (read.kind == ItemRead::Kind::TooLong) {
    fatalError(session, kUnusableArgument, Place::StartDeviceLink,
               item + " longer than " + std::to_string(kMaxItemLength) + " characters");
  }
  std::string why = read.kind == ItemRead::Kind::Code26 ? " starts with code 26"
                                                        : " missing: the file ended";
  fatalError(session, kInputPastEnd, Place::StartDeviceLink, item + why);
}

// What both modes do first: the arithmetic's constant, the multiplier, and
// the session log, before anything could be sent.
void prepare(Session& session, const LinkSettings& settings) {
  twoTo32();  // worked out here, once, before any conversion needs it
  session.tuning.IncDecMultiplier = 1;
  if (settings.logFile) openSessionLog(session, *settings.logFile);
}

// `hint`: what to do when the file is not there.
void openConfigFile(Session& session, const LinkSettings& settings, std::string_view hint = {}) {
  platform::TextFileResult opened = platform::openTextFile(settings.configFile);
  if (!opened.file) fatalError(session, kFileNotFound, Place::StartDeviceLink, opened.reason, hint);
  session.configFile = std::make_unique<FileItemSource>(std::move(opened.file));
}

}  // namespace

std::string portNameOf(std::string_view item) {
  return std::string(item.substr(0, 4)) + "    ";
}

void startDeviceLink(Session& session, const LinkSettings& settings) {
  prepare(session, settings);
  openConfigFile(session, settings);
  std::string portName = portNameOf(readConfigItem(session, settings, 1));
  if (settings.portPath) {
    openDeviceLinkAt(session, *settings.portPath);
  } else {
    openDeviceLink(session, portName);
  }
  queryStatus(session);

  sendFrequencyCommand(session, numentry::NumberValue(readConfigItem(session, settings, 2)));
}

void openCommandLink(Session& session, const LinkSettings& settings) {
  prepare(session, settings);
  if (settings.portPath) {
    openDeviceLinkAt(session, *settings.portPath);
    return;
  }
  // Command mode reads the file only for the port, which --port gives too.
  openConfigFile(session, settings, kNoConfigurationHint);
  openDeviceLink(session, portNameOf(readConfigItem(session, settings, 1)));
}

}  // namespace devicelink
