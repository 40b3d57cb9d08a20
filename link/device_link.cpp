/*
 * Puts command lines on the serial port and reads replies back under two limits, one on each pause
 * and one on the whole reply. writeLine restarts the deadline that receiveItem and
 * discardUntilQuiet then measure against, so a read long after the last command has no waiting
 * time left. For an item, scanItem pulls characters through a small adapter that turns port
 * results into bytes or end codes.
 */
#include "link/device_link.h"

#include <algorithm>

namespace devicelink {
namespace {

class PortItemSource : public ItemSource {
 public:
  PortItemSource(platform::SerialPort& port, platform::Console& screen, std::string& failure,
                 const std::function<DeviceLink::Clock::time_point()>& now,
                 DeviceLink::Clock::time_point deadline)
      : port_(port), screen_(screen), failure_(failure), now_(now), deadline_(deadline) {}

  int get() override {
    using std::chrono::milliseconds;
    // Rounded up, so 0.3 ms left still waits 1 ms instead of counting as passed.
    const auto left = std::chrono::ceil<milliseconds>(deadline_ - now_());
    if (left <= milliseconds{0}) {
      // Bytes already here count: the program may have been stopped past
      // the deadline while the device answered in time. Nothing more is
      // waited for.
      platform::ReadResult ready = port_.readByte(milliseconds{0});
      return ready.kind == platform::ReadResult::Kind::Byte ? ready.byte : kOverdue;
    }
    const milliseconds limit = std::min(DeviceLink::kCharacterLimit, left);
    platform::ReadResult r = port_.readByte(std::min(DeviceLink::kFlushAfter, limit));
    // The wait is split, not extended: 5 ms, the flush, then up to 1995 ms more. With 5 ms or less
    // to go there is neither flush nor second read.
    if (r.kind == platform::ReadResult::Kind::TimedOut && limit > DeviceLink::kFlushAfter) {
      screen_.flush();
      r = port_.readByte(limit - DeviceLink::kFlushAfter);
    }
    switch (r.kind) {
      case platform::ReadResult::Kind::Byte: return r.byte;
      case platform::ReadResult::Kind::TimedOut:
        // A limit under 2 s means the deadline set it. With 1.9 s between bytes, 1.2 s are left
        // after two, so the third wait ends as kOverdue.
        return limit < DeviceLink::kCharacterLimit ? kOverdue : kTimedOut;
      case platform::ReadResult::Kind::Failed: break;
    }
    failure_ = r.reason;
    return kFailed;
  }
  // The serial rule never looks ahead.
  void unget(int) override {}

 private:
  platform::SerialPort& port_;
  platform::Console& screen_;
  std::string& failure_;
  const std::function<DeviceLink::Clock::time_point()>& now_;
  DeviceLink::Clock::time_point deadline_;
};

}  // namespace

// now_ is declared before deadline_, so the clock is in place when the first deadline is computed
// from it.
DeviceLink::DeviceLink(std::unique_ptr<platform::SerialPort> port, std::string portText,
                       std::function<Clock::time_point()> now)
    : port_(std::move(port)),
      portText_(std::move(portText)),
      now_(std::move(now)),
      deadline_(now_() + kReplyDeadline) {}

platform::WriteResult DeviceLink::writeLine(std::string_view text) {
  std::string line(text);
  line.push_back('\r');
  // Set before the write, so time spent writing counts too.
  deadline_ = now_() + kReplyDeadline;
  return port_->write(line);
}

ItemRead DeviceLink::receiveItem(platform::Console& screen, std::string& failure) {
  PortItemSource source(*port_, screen, failure, now_, deadline_);
  return scanItem(source, false);
}

DeviceLink::Discarded DeviceLink::discardUntilQuiet() {
  using std::chrono::milliseconds;
  Discarded discarded;
  for (;;) {
    const auto left = std::chrono::ceil<milliseconds>(deadline_ - now_());
    if (left <= milliseconds{0}) return discarded;
    platform::ReadResult r = port_->readByte(std::min(kQuietGap, left));
    switch (r.kind) {
      case platform::ReadResult::Kind::Byte:
        // Bytes past the cap are still read off the line, just not kept.
        if (discarded.bytes.size() < kDiscardedKept) discarded.bytes.push_back(static_cast<char>(r.byte));
        break;
      case platform::ReadResult::Kind::TimedOut:
        // Cut short by the deadline is no quiet gap, but the wait is over.
        return discarded;
      case platform::ReadResult::Kind::Failed:
        discarded.failed = true;
        discarded.reason = std::move(r.reason);
        return discarded;
    }
  }
}

void DeviceLink::close() { port_->close(); }

}  // namespace devicelink
