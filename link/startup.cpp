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
#include "platform/path_target.h"

namespace devicelink {
namespace {

/// "FE5680A.CFG item 1", as messages name an item.
std::string itemName(const LinkSettings& settings, int itemNumber) {
  return settings.configFile + " item " + std::to_string(itemNumber);
}

std::string readConfigItem(Session& session, const LinkSettings& settings, int itemNumber) {
  ItemRead read = session.configFile->nextItem();
  if (read.kind == ItemRead::Kind::Item) return read.text;
  if (read.kind == ItemRead::Kind::Failed) {
    fatalError(session, kDeviceIoError, Place::StartDeviceLink, session.configFile->readError());
  }
  const std::string item = itemName(settings, itemNumber);
  if (read.kind == ItemRead::Kind::NotAscii) {
    // Refused as each item's own content is: a port name or a frequency.
    fatalError(session, itemNumber == 1 ? kBadFileName : kUnusableArgument, Place::StartDeviceLink,
               item + " holds " + session.configFile->refusedCharacter() +
                   ", a character outside ASCII");
  }
  if (read.kind == ItemRead::Kind::TooLong) {
    fatalError(session, kUnusableArgument, Place::StartDeviceLink,
               item + " longer than " + std::to_string(kMaxItemLength) + " characters");
  }
  std::string why = read.kind == ItemRead::Kind::Code26 ? " starts with code 26"
                                                        : " missing: the file ended";
  fatalError(session, kInputPastEnd, Place::StartDeviceLink, item + why);
}

// What both modes do first: the multiplier, and the session log, before
// anything could be sent. `readsConfig`: the configuration file is read in
// this run, so the log must not be that file: its lines would be appended
// to the file being read.
void prepare(Session& session, const LinkSettings& settings, bool readsConfig) {
  session.tuning.IncDecMultiplier = 1;
  if (!settings.logFile) return;
  if (readsConfig && platform::isSameFile(*settings.logFile, settings.configFile)) {
    fatalError(session, kFileAccessError, Place::OpenSessionLog,
               *settings.logFile + ": the configuration file in use, not a log");
  }
  openSessionLog(session, *settings.logFile);
}

void openConfigFile(Session& session, const LinkSettings& settings, bool commandMode) {
  platform::TextFileResult opened = platform::openTextFile(settings.configFile);
  if (!opened.file) {
    fatalError(session, kFileNotFound, Place::StartDeviceLink, opened.reason,
               noConfigurationHint(commandMode));
  }
  session.configFile = std::make_unique<FileItemSource>(std::move(opened.file));
}

}  // namespace

namespace {

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

/// "Hz" in any case at the start of `text`.
bool startsWithHertz(std::string_view text) {
  return text.size() >= 2 && equalsIgnoringCase(text.substr(0, 2), "hz");
}

}  // namespace

std::optional<double> startupFrequencyOf(std::string_view item) {
  const std::size_t length = numentry::NumberTextLength(item);
  if (length == 0) return std::nullopt;
  std::string_view rest = item.substr(length);
  if (startsWithHertz(rest)) rest.remove_prefix(2);
  if (!rest.empty() && rest.front() != ' ') return std::nullopt;
  // A remark may say anything but a unit the number is not in: "10 MHz"
  // would go out as 10 Hz.
  const std::size_t word = rest.find_first_not_of(' ');
  if (word != std::string_view::npos) {
    const std::string_view unit = rest.substr(word, rest.find(' ', word) - word);
    for (std::string_view prefixed : {"khz", "mhz", "ghz", "thz"}) {
      if (equalsIgnoringCase(unit, prefixed)) return std::nullopt;
    }
  }
  return numentry::NumberValue(item);
}

void startDeviceLink(Session& session, const LinkSettings& settings) {
  prepare(session, settings, /*readsConfig=*/true);
  openConfigFile(session, settings, /*commandMode=*/false);
  const std::string port = readConfigItem(session, settings, 1);
  if (settings.portPath) {
    openDeviceLinkAt(session, *settings.portPath);
  } else {
    openDeviceLink(session, port, itemName(settings, 1));
  }
  queryStatus(session);
  if (settings.keepFrequency) return;

  const std::string item = readConfigItem(session, settings, 2);
  const std::optional<double> frequency = startupFrequencyOf(item);
  if (!frequency) {
    fatalError(session, kUnusableArgument, Place::StartDeviceLink,
               itemName(settings, 2) + " \"" + item + "\" is not a frequency in Hz");
  }
  sendFrequencyCommand(session, *frequency);
}

void openCommandLink(Session& session, const LinkSettings& settings) {
  prepare(session, settings, /*readsConfig=*/!settings.portPath);
  if (settings.portPath) {
    openDeviceLinkAt(session, *settings.portPath);
    return;
  }
  // Command mode reads the file only for the port, which --port gives too.
  openConfigFile(session, settings, /*commandMode=*/true);
  openDeviceLink(session, readConfigItem(session, settings, 1), itemName(settings, 1));
}

}  // namespace devicelink
