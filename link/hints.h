#pragma once
// What to do about a fatal error: the lines that follow "Error N at
// pgm-ctr: ..." when the cause is one the user can mend.

#include <string>
#include <string_view>

#include "platform/device_access.h"
#include "platform/serial_port.h"

namespace devicelink {

/// Command mode without a port: neither --port nor a configuration file.
inline constexpr std::string_view kNoConfigurationHint =
    "Name the port with --port (e.g. --port /dev/ttyUSB0), or a configuration file with --config FILE.";

/// The last line after a fatal error in a console window that closes with
/// the program (started by a double click), before the wait for a key.
inline constexpr std::string_view kCloseWindowPrompt = "Press any key to close this window.";

/// The port `device` could not be opened, permission denied: which group
/// may open it and how to join it, or why joining is no remedy. Lines
/// separated by "\n", without a final one.
std::string permissionHint(std::string_view device, const platform::DeviceAccess& access);

/// The port is in use by, or locked for, the program `holder` names (its
/// PID known): end it first; for a lock file, that it may be removed when
/// its PID is known to be another process's now. Lines separated by "\n",
/// without a final one.
std::string inUseHint(const platform::PortHolder& holder);

}  // namespace devicelink
