#pragma once
// The grid of `status --every`: the k-th query is due at start + k ×
// interval, however long each query took, so the queries keep their pace
// over a day. A slot whose time has passed (a slow query, a stopped program)
// is skipped, never caught up.

#include <chrono>
#include <cstdint>

namespace app {

class RepeatSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  /// Slot 0, the first query, is due at `start`.
  RepeatSchedule(Clock::time_point start, Clock::duration interval) : start_(start), interval_(interval) {}

  /// After a query that ended at `now`: the time of the next slot that has
  /// not passed yet (at or after `now`), which becomes the current one.
  Clock::time_point next(Clock::time_point now);

  /// How late the wait for a slot may end for its query still to go:
  /// later than this (or than half the interval, when that is less), the
  /// program was stopped past the slot.
  static constexpr Clock::duration kLateness = std::chrono::milliseconds(50);

  /// While waiting for the current slot, at `now`: when its query is due.
  /// That is the slot's own time until kLateness after it; past that the
  /// slot was missed (the program was stopped, SIGSTOP or SIGTSTP, and
  /// continued), and the next slot at or after `now` becomes the current
  /// one, so the first query after a stop keeps the grid.
  Clock::time_point dueAt(Clock::time_point now);

  /// The current slot's number (0 for the first query).
  std::int64_t slot() const { return slot_; }

 private:
  Clock::time_point start_;
  Clock::duration interval_;
  std::int64_t slot_ = 0;
};

}  // namespace app
