#pragma once
// Terminals that belong to someone: the console and the virtual terminals,
// and any terminal that a running process has as its controlling terminal
// (another user's shell, a getty on a serial console).

#include <optional>
#include <string>

namespace platform {

struct DeviceNumber {
  unsigned major = 0;
  unsigned minor = 0;
  friend bool operator==(const DeviceNumber&, const DeviceNumber&) = default;
};

/// The console (/dev/console), the virtual terminals (/dev/tty0 to
/// /dev/tty63) and /dev/tty itself, by their device numbers, whatever name
/// leads to them. The serial ports that share major 4 (/dev/ttyS0 on, from
/// minor 64) are not among them.
bool isConsoleOrVirtualTerminal(DeviceNumber device);

struct TerminalOwner {
  long pid = 0;
  std::string command;  ///< the process's name, as the system keeps it
};

/// A running process whose controlling terminal is `device`, from the
/// process table under `processes` (Linux: /proc/<pid>/stat); the session
/// leader (a shell, a getty) when there is one. nullopt when no process has
/// it, or the table cannot be read.
std::optional<TerminalOwner> controllingProcessOf(DeviceNumber device,
                                                  const std::string& processes = "/proc");

}  // namespace platform
