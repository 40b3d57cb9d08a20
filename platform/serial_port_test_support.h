#pragma once
// For the tests of serial ports: reading what a port delivers.

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/serial_port.h"

namespace platform {

/// Reads `count` bytes from the port, or fewer if it stops delivering: each
/// byte is waited for at most `wait`.
inline std::string readBytes(SerialPort& port, std::size_t count,
                             std::chrono::milliseconds wait = std::chrono::milliseconds(1000)) {
  std::string got;
  while (got.size() < count) {
    const ReadResult r = port.readByte(wait);
    if (r.kind != ReadResult::Kind::Byte) break;
    got.push_back(static_cast<char>(r.byte));
  }
  return got;
}

}  // namespace platform
