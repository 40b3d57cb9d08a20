#pragma once
// What the serial port of every system does alike when reading: one read
// takes all that has arrived, and readByte hands the bytes out one by one.

#include <chrono>
#include <cstddef>

#include "platform/serial_port.h"

namespace platform {

/// A SerialPort whose system part reads in blocks (receive); readByte serves
/// the bytes of the last block first, then reads again. A timeout of INT_MAX
/// ms or more waits without limit. Once closed (isOpen false) with no bytes
/// left, a read fails with "port closed".
class BufferedSerialPort : public SerialPort {
 public:
  BufferedSerialPort() = default;
  BufferedSerialPort(const BufferedSerialPort&) = delete;
  BufferedSerialPort& operator=(const BufferedSerialPort&) = delete;

  ReadResult readByte(std::chrono::milliseconds timeout) final;

 protected:
  using Clock = std::chrono::steady_clock;
  /// For receive: no deadline.
  static constexpr Clock::time_point kNoDeadline = Clock::time_point::max();

  virtual bool isOpen() const = 0;
  /// Takes what has arrived into `buffer` (at most `size` bytes), or waits
  /// for the first byte until `deadline` (kNoDeadline: without limit). Kind
  /// Byte with `count` set to how many came (at least 1; `byte` unused),
  /// TimedOut, or Failed with the reason ("hang-up" for a line that hung
  /// up or a device that went away).
  virtual ReadResult receive(unsigned char* buffer, std::size_t size, Clock::time_point deadline,
                             std::size_t& count) = 0;

 private:
  // Invariant: next_ <= end_ <= sizeof received_.
  unsigned char received_[4096];
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

}  // namespace platform
