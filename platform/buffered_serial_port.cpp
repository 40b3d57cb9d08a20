/*
 * Hands out received bytes one at a time and asks the system for another block only when the last
 * one is used up.
 */
#include "platform/buffered_serial_port.h"

#include <climits>

namespace platform {

ReadResult BufferedSerialPort::readByte(std::chrono::milliseconds timeout) {
  // Comes before the open check, so bytes that arrived before a close are still delivered.
  if (next_ < end_) return {ReadResult::Kind::Byte, received_[next_++], {}};
  if (!isOpen()) return {ReadResult::Kind::Failed, 0, "port closed"};
  // A timeout too long for a system's wait means no limit (milliseconds::max() too).
  const Clock::time_point deadline =
      timeout.count() >= INT_MAX ? kNoDeadline : Clock::now() + timeout;
  std::size_t count = 0;
  ReadResult result = receive(received_, sizeof received_, deadline, count);
  if (result.kind != ReadResult::Kind::Byte) return result;
  next_ = 0;
  end_ = count < sizeof received_ ? count : sizeof received_;
  // With no bytes counted, received_[0] would be stale.
  if (end_ == 0) return {ReadResult::Kind::TimedOut, 0, {}};
  return {ReadResult::Kind::Byte, received_[next_++], {}};
}

}  // namespace platform
