/*
 * Simulates the serial device in memory. Written bytes gather in partial_ until a carriage return
 * completes a line, which is recorded and, while answers is on, passed to answer(). That appends
 * the reply to pending_, from which readByte takes one byte per call while it advances the
 * simulated clock.
 */
#include "link/fake_device_port.h"

#include <charconv>
#include <cstdio>
#include <memory>

#include "link/device_link.h"
#include "link/session.h"

namespace devicelink {

platform::WriteResult FakeDevicePort::write(std::string_view bytes) {
  sent_.append(bytes);
  for (char c : bytes) {
    if (c != '\r') {
      partial_.push_back(c);
      continue;
    }
    lines.push_back(partial_);
    if (answers) answer(partial_);
    partial_.clear();
  }
  return {true, {}};
}

platform::ReadResult FakeDevicePort::readByte(std::chrono::milliseconds limit) {
  if (nextRead_ == pending_.size()) {
    pending_.clear();
    nextRead_ = 0;
    now += limit;
    return {platform::ReadResult::Kind::TimedOut, 0, {}};
  }
  // waited_ carries the time already spent on this byte over timed-out reads: with byteDelay 5 ms
  // and a limit of 2 ms, two reads time out and the third delivers after 1 ms more.
  const std::chrono::milliseconds due = byteDelay - waited_;
  if (due > limit) {
    now += limit;
    waited_ += limit;
    return {platform::ReadResult::Kind::TimedOut, 0, {}};
  }
  now += due;
  waited_ = std::chrono::milliseconds{0};
  return {platform::ReadResult::Kind::Byte, static_cast<unsigned char>(pending_[nextRead_++]), {}};
}

void FakeDevicePort::answer(const std::string& line) {
  if (line == "S") {
    if (!statusReplies_.empty()) {
      pending_ += statusReplies_.front();
      statusReplies_.pop_front();
      return;
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08X", word + static_cast<unsigned>(reportOffset));
    pending_ += "R=" + reference + "Hz F=" + digits + serial + "\r\nD=0\r\n";
    return;
  }
  unsigned sentWord = 0;
  if (line.rfind("F=", 0) == 0 && line.size() >= 10) {
    const char* first = line.data() + 2;
    auto [end, error] = std::from_chars(first, first + 8, sentWord, 16);
    // All eight characters must parse, or word and serial both stay as they were; the line still
    // gets its OK.
    if (error == std::errc() && end == first + 8) {
      word = sentWord;
      serial = line.substr(10);
    }
  }
  pending_ += "OK\r\n";
}

FakeDevicePort& connectFakeDevice(Session& session) {
  auto owned = std::make_unique<FakeDevicePort>();
  // Taken before ownership moves on; the clock callback and the caller use it, so it holds only
  // while the port lives.
  FakeDevicePort& port = *owned;
  session.link = std::make_unique<DeviceLink>(std::move(owned), std::string(),
                                              [&port] { return port.now; });
  return port;
}

}  // namespace devicelink
