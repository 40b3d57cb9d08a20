#pragma once
// startDeviceLink: from the configuration file to a device at the
// configured frequency.

#include <string>
#include <string_view>

namespace devicelink {

struct Session;

/// The configuration file's name, in the current directory.
inline constexpr std::string_view kConfigFileName = "FE5680A.CFG";

/// In order: 2^32 worked out, IncDecMultiplier 1, the configuration file
/// opened (error 53), item 1 read (62) and made into the port name,
/// DeviceLink opened, first status query, item 2 read (62), the frequency
/// command for it (second status line).
void startDeviceLink(Session& session);

/// The first 4 characters of item 1 with 4 blanks appended.
std::string portNameOf(std::string_view item);

}  // namespace devicelink
