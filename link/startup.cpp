#include "link/startup.h"

#include <optional>
#include <string>

#include "link/hints.h"
#include "link/item_reader.h"
#include "link/program_end.h"
#include "link/session.h"
#include "link/status.h"
#include "link/tuning.h"
#include "numentry/number_text.h"
#include "platform/device_access.h"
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

/// Opens DeviceLink on the device at `path` (--port), with the same checks
/// as a COM port's: error 68 when it is missing, not a terminal, unusable
/// or held by another program.
void openDeviceLinkAt(Session& session, const std::string& path) {
  // As given on the command line, and where it leads when that is elsewhere.
  const std::string target = platform::pathTarget(path);
  openPort(session, path, target == path ? path : path + " -> " + target);
}

/// Opens the session log (--log) for appending; error 75 when it cannot be
/// opened. From then on sendCommand, readReplyItem and discardUntilQuiet
/// record in it; a write that fails is error 75 too.
void openSessionLog(Session& session, const std::string& path) {
  platform::LogFileResult opened = platform::openLogFile(path);
  if (!opened.file) fatalError(session, kFileAccessError, Place::OpenSessionLog, opened.reason);
  session.log = std::make_unique<SessionLog>(std::move(opened.file));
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

void openLink(Session& session, const LinkSettings& settings, LinkUse use) {
  // Command mode reads the file only for the port, which --port gives too;
  // the interactive program reads it in any case, for item 2 as well.
  const bool readsConfig = use == LinkUse::Interactive || !settings.portPath;
  prepare(session, settings, readsConfig);
  std::string port;
  if (readsConfig) {
    openConfigFile(session, settings, /*commandMode=*/use == LinkUse::Command);
    port = readConfigItem(session, settings, 1);
  }
  if (settings.portPath) {
    openDeviceLinkAt(session, *settings.portPath);
  } else {
    openDeviceLink(session, port, itemName(settings, 1));
  }
}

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
  openLink(session, settings, LinkUse::Interactive);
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

}  // namespace devicelink
