#pragma once
// The POSIX serial port's view of the system, for the tests and the bench:
// where it looks for other programs' lock files and for the process table.

#include <string>

#include "platform/serial_port.h"

namespace platform {

struct PosixPortSystem {
  /// The UUCP lock files' directory.
  std::string lockDirectory{kLockDirectory};
  /// The process table (Linux: /proc), read in one pass for the port's
  /// checks: who has it as controlling terminal, who has it open, and what
  /// the holders of lock files have open. An empty directory: no checks.
  std::string processTable = "/proc";
};

/// openSerialPort with the system's places named.
OpenResult openPosixSerialPort(const std::string& path, const PosixPortSystem& system);

}  // namespace platform
