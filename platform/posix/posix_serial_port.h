#pragma once
// The POSIX serial port's view of the system, for the tests and the bench:
// where it looks for other programs' lock files and for the process table.
// Only POSIX has either; openSerialPort always takes the system's own.

#include <string>
#include <string_view>

#include "platform/serial_port.h"

namespace platform {

/// Where the installed program looks for lock files and makes its own
/// (/run/lock on Debian, through the /var/lock link).
inline constexpr std::string_view kLockDirectory = "/var/lock";

struct PosixPortSystem {
  /// The UUCP lock files' directory.
  std::string lockDirectory{kLockDirectory};
  /// The process table (Linux: /proc), read in one pass for the port's
  /// checks: who has it as controlling terminal, who has it open, and what
  /// the holders of lock files have open. An empty directory: no checks.
  std::string processTable = "/proc";
};

/// openSerialPort with the system's places named: openSerialPort(path) is
/// openPosixSerialPort(path, {}).
OpenResult openPosixSerialPort(const std::string& path, const PosixPortSystem& system);

}  // namespace platform
