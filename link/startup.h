#pragma once
// The opening of the link, one way for both modes (openLink): the session
// log, the configuration file, the port, and their errors; then, for the
// interactive program, the device at the configured frequency
// (startDeviceLink).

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

/// Who opens the link: the interactive program, which reads the
/// configuration file in any case (item 2 too), or command mode, which
/// reads it only for the port.
enum class LinkUse { Interactive, Command };

/// In order: IncDecMultiplier 1, the session log opened (error 75, also for a
/// log that is the configuration file when the file is read), the
/// configuration file opened (error 53; with a hint for the mode) and item 1
/// read (62), unless command mode has the port path, and DeviceLink opened on
/// the port path, or else on the port item 1 names (openDeviceLink). From
/// then on sendCommand, readReplyItem and discardUntilQuiet record in the
/// log; a write that fails is error 75. No status query: the mode decides
/// what the device hears first.
void openLink(Session& session, const LinkSettings& settings, LinkUse use);

/// The interactive start-up: openLink, first status query, item 2 read (62)
/// and checked (startupFrequencyOf, error 5), the frequency command for it
/// (second status line). With keepFrequency it ends after the first status
/// query.
void startDeviceLink(Session& session, const LinkSettings& settings = {});

/// Opens DeviceLink for the port that `item` (item 1 of the configuration
/// file, `itemName` in messages: "FE5680A.CFG item 1") names: the whole item
/// is the name, "COM1" to "COM256" in any letter case, followed by nothing
/// but blanks or one colon ("COM1:"). Error 64 for any other item, naming
/// it; 68 when the port is missing, unusable or held by another program.
void openDeviceLink(Session& session, std::string_view item, std::string_view itemName);

/// Item 2 as a frequency in hertz: a number text read whole (see
/// numentry::NumberTextLength), followed by nothing, by the unit "Hz" in any
/// case, or by a blank and a remark ("Hz" among others) that does not start
/// with another unit. nullopt for anything else: "", "keep", "10MHz",
/// "10 MHz", "1O000000" name no frequency in hertz, and none may reach the
/// device as 0, 1 or 10 Hz.
std::optional<double> startupFrequencyOf(std::string_view item);

}  // namespace devicelink
