#pragma once
// startDeviceLink: from the configuration file to a device at the
// configured frequency.

#include <optional>
#include <string>
#include <string_view>

namespace devicelink {

struct Session;

/// The configuration file's name, in the current directory.
inline constexpr std::string_view kConfigFileName = "FE5680A.CFG";

/// What the command line changes about the start-up.
struct LinkSettings {
  /// --config: read this instead of ./FE5680A.CFG.
  std::string configFile{kConfigFileName};
  /// --port: open this device instead of the port the file names (whose
  /// item is then still read by the interactive program, but not used).
  std::optional<std::string> portPath;
  /// --log: the session log, opened before anything is sent.
  std::optional<std::string> logFile;
  /// --keep-frequency: the interactive start-up neither reads item 2 nor
  /// sends a frequency; the device keeps the one it has.
  bool keepFrequency = false;
};

/// In order: IncDecMultiplier 1, the session log opened (error 75, also for a
/// log that is the configuration file), the configuration file opened
/// (error 53), item 1 read (62), DeviceLink opened on the port it names
/// (openDeviceLink, error 64 for an item that names none; the port path
/// instead, when given), first status query, item 2 read (62) and checked
/// (startupFrequencyOf, error 5), the frequency command for it (second
/// status line). With keepFrequency it ends after the first status query.
void startDeviceLink(Session& session, const LinkSettings& settings = {});

/// Command mode's start: the same first steps, then DeviceLink opened on the
/// port path, or else on the port that item 1 of the configuration file
/// names. No status query and no start-up frequency: the command decides
/// what the device hears.
void openCommandLink(Session& session, const LinkSettings& settings);

/// Item 2 as a frequency in hertz: a number text read whole (see
/// numentry::NumberTextLength), followed by nothing, by the unit "Hz" in any
/// case, or by a blank and a remark ("Hz" among others) that does not start
/// with another unit. nullopt for anything else: "", "keep", "10MHz",
/// "10 MHz", "1O000000" name no frequency in hertz, and none may reach the
/// device as 0, 1 or 10 Hz.
std::optional<double> startupFrequencyOf(std::string_view item);

}  // namespace devicelink
