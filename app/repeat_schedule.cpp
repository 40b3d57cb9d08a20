#include "app/repeat_schedule.h"

#include <algorithm>

namespace app {

RepeatSchedule::Clock::time_point RepeatSchedule::next(Clock::time_point now) {
  std::int64_t slot = slot_ + 1;
  if (start_ + interval_ * slot < now) {
    // Past the next slot already: the first one still ahead, rounded up.
    const auto late = (now - start_).count();
    const auto step = interval_.count();
    slot = static_cast<std::int64_t>(late / step + (late % step != 0 ? 1 : 0));
  }
  slot_ = slot;
  return start_ + interval_ * slot_;
}

RepeatSchedule::Clock::time_point RepeatSchedule::dueAt(Clock::time_point now) {
  const Clock::time_point slotTime = start_ + interval_ * slot_;
  const Clock::duration lateness = std::min(kLateness, interval_ / 2);
  if (now - slotTime <= lateness) return slotTime;
  // Missed while stopped: the first slot still ahead.
  return next(now);
}

}  // namespace app
