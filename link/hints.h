#pragma once
// What to do about a fatal error: the lines that follow "Error N at
// pgm-ctr: ..." when the cause is one the user can mend.

#include <string>
#include <string_view>

#include "platform/device_access.h"
#include "platform/serial_port.h"

namespace devicelink {

/// Error 53, the configuration file not there: what to do, in command mode
/// (which needs only a port: --port does without the file) or in the
/// interactive program (which reads the file even with --port, for the
/// start-up frequency), then the same two-line example of the file.
std::string noConfigurationHint(bool commandMode);

/// Error 24: no answer from the device in time, or not a whole one.
inline constexpr std::string_view kNoAnswerHint =
    "Check that the device has power and has warmed up, the cable (transmit and receive\n"
    "crossed, ground) and the port name; the line runs at 9600 baud, 8N1.\n"
    "--log FILE records what came from the device, if anything.";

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
