#include "app/repeat_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace app {
namespace {

using Clock = RepeatSchedule::Clock;
using std::chrono::milliseconds;
using std::chrono::microseconds;

const Clock::time_point kStart{std::chrono::hours(1000)};

// Each query takes 0.2 ms: the slots stay on the grid, the 400th 20 s after
// the first (it used to drift by the query time per period).
TEST(RepeatSchedule, QueryTimeDoesNotShiftTheGrid) {
  RepeatSchedule schedule(kStart, milliseconds(50));
  Clock::time_point due = kStart;
  for (int k = 1; k < 400; ++k) {
    due = schedule.next(due + microseconds(200));
    EXPECT_EQ(due, kStart + milliseconds(50) * k) << k;
  }
  EXPECT_EQ(schedule.slot(), 399);
}

// One late query (a stop, a slow device): the slots it overran are
// skipped, the next one lies ahead on the same grid, and the slots after it
// are where they always were.
TEST(RepeatSchedule, MissedSlotsAreSkippedNeverCaughtUp) {
  struct Case {
    milliseconds queryEnds;  ///< after start, of the query of slot 0
    std::int64_t nextSlot;
  };
  const Case cases[] = {
      {milliseconds(1), 1},      // on time
      {milliseconds(999), 1},    // late, but slot 1 is still ahead
      {milliseconds(1000), 1},   // exactly at slot 1: not yet passed
      {milliseconds(1001), 2},   // slot 1 has passed: skipped
      {milliseconds(2500), 3},   // stopped for two and a half periods
      {milliseconds(10000), 10}, // exactly on a slot
  };
  for (const Case& c : cases) {
    RepeatSchedule schedule(kStart, std::chrono::seconds(1));
    const Clock::time_point due = schedule.next(kStart + c.queryEnds);
    EXPECT_EQ(schedule.slot(), c.nextSlot) << c.queryEnds.count();
    EXPECT_EQ(due, kStart + std::chrono::seconds(c.nextSlot)) << c.queryEnds.count();
    EXPECT_GE(due, kStart + c.queryEnds) << "no query at once after a late one";
    // Later slots keep the grid.
    EXPECT_EQ(schedule.next(due + microseconds(300)), kStart + std::chrono::seconds(c.nextSlot + 1));
  }
}

// Stopped while waiting for a slot and continued: a wait that ends on time
// (or a little late) queries at once; one that ends after the slot has
// passed waits for the next slot of the same grid, never queries off it.
TEST(RepeatSchedule, StopWhileWaitingKeepsTheGrid) {
  struct Case {
    milliseconds woke;  ///< after start, waiting for slot 1 at 500 ms
    std::int64_t slot;  ///< whose time the query is then due at
  };
  const Case cases[] = {
      {milliseconds(300), 1},   // woke early (a signal): wait on for slot 1
      {milliseconds(500), 1},   // on time
      {milliseconds(540), 1},   // a little late: still slot 1, at once
      {milliseconds(550), 1},   // as late as a query may be
      {milliseconds(551), 2},   // stopped past it: slot 2 at 1000 ms
      {milliseconds(1000), 2},  // continued exactly at slot 2
      {milliseconds(1250), 3},  // the case of the log: ...1.25 s, then 1.5 s
      {milliseconds(9999), 20},
  };
  for (const Case& c : cases) {
    RepeatSchedule schedule(kStart, milliseconds(500));
    ASSERT_EQ(schedule.next(kStart + milliseconds(2)), kStart + milliseconds(500));
    const Clock::time_point due = schedule.dueAt(kStart + c.woke);
    EXPECT_EQ(due, kStart + milliseconds(500) * c.slot) << c.woke.count();
    EXPECT_EQ(schedule.slot(), c.slot) << c.woke.count();
    // Asked again while waiting for that slot, the answer stays.
    EXPECT_EQ(schedule.dueAt(std::max(due, kStart + c.woke)), due) << c.woke.count();
    // The grid goes on from there.
    EXPECT_EQ(schedule.next(due + microseconds(300)), kStart + milliseconds(500) * (c.slot + 1)) << c.woke.count();
  }
}

// A short interval allows half of itself as lateness, not kLateness.
TEST(RepeatSchedule, ShortIntervalAllowsHalfOfItselfLate) {
  RepeatSchedule schedule(kStart, milliseconds(20));
  ASSERT_EQ(schedule.next(kStart + milliseconds(1)), kStart + milliseconds(20));
  EXPECT_EQ(schedule.dueAt(kStart + milliseconds(30)), kStart + milliseconds(20));
  EXPECT_EQ(schedule.dueAt(kStart + milliseconds(31)), kStart + milliseconds(40));
}

}  // namespace
}  // namespace app
