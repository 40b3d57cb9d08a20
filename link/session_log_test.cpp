/*
 * Pins the log's exact texts by comparing them with whole literal lines, then runs SessionLog over
 * a fake sink. The time points all come from at(), so no result depends on the real clock or the
 * local time zone. The two table tests call the text functions directly; the last one goes through
 * record().
 */
#include "link/session_log.h"

#include <gtest/gtest.h>

#include "platform/fake_line_sink.h"

namespace devicelink {
namespace {

using namespace std::chrono;

// sys_days counts from the epoch in UTC, so the sum needs no time zone; its parts are not
// range-checked.
sys_time<milliseconds> at(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms) {
  return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms);
}

TEST(SessionLog, TimestampIsUtcWithMilliseconds) {
  struct Case {
    system_clock::time_point when;
    const char* text;
  };
  // In the last row the time is 999 microseconds before the epoch: floor gives -1 ms, hence .999,
  // where a cast would give 0 and print 1970-01-01T00:00:00.000Z.
  const Case cases[] = {
      {at(2026, 12, 22, 6, 30, 0, 123), "2026-12-22T06:30:00.123Z"},
      {at(1970, 1, 1, 0, 0, 0, 0), "1970-01-01T00:00:00.000Z"},
      {at(2000, 2, 29, 23, 59, 59, 999), "2000-02-29T23:59:59.999Z"},
      // Sub-millisecond parts are cut, never rounded up into the next second.
      {at(2026, 12, 31, 23, 59, 59, 999) + microseconds(999), "2026-12-31T23:59:59.999Z"},
      // Before the epoch the milliseconds still count forward.
      {at(1969, 12, 31, 23, 59, 59, 500), "1969-12-31T23:59:59.500Z"},
      {at(1969, 12, 31, 23, 59, 59, 999) + microseconds(1), "1969-12-31T23:59:59.999Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(utcTimestamp(c.when), c.text);
}

TEST(SessionLog, LineMarksDirectionAndEscapesWhatIsNotPrintable) {
  const auto when = at(2026, 12, 22, 6, 30, 0, 123);
  struct Case {
    LogDirection direction;
    std::string text;
    const char* line;
  };
  // The row starting with a zero byte passes its length, 4, because a string built from the bare
  // literal would end at that byte and be empty.
  const Case cases[] = {
      {LogDirection::Sent, "S", "2026-12-22T06:30:00.123Z > S"},
      {LogDirection::Sent, "F=32F0B146SN000001", "2026-12-22T06:30:00.123Z > F=32F0B146SN000001"},
      {LogDirection::Received, "R=50255000.000000Hz F=32F0B146SN000001",
       "2026-12-22T06:30:00.123Z < R=50255000.000000Hz F=32F0B146SN000001"},
      {LogDirection::Received, "", "2026-12-22T06:30:00.123Z < "},
      {LogDirection::Received, "  lead", "2026-12-22T06:30:00.123Z <   lead"},
      {LogDirection::Received, "a\rb\nc\td", "2026-12-22T06:30:00.123Z < a\\x0db\\x0ac\\x09d"},
      {LogDirection::Received, std::string("\0\x1a\x1b\x7f", 4),
       "2026-12-22T06:30:00.123Z < \\x00\\x1a\\x1b\\x7f"},
      {LogDirection::Received, "\xc3\xa9\xff", "2026-12-22T06:30:00.123Z < \\xc3\\xa9\\xff"},
      // A backslash is doubled, so "\x41" typed by the device stays apart
      // from an escaped byte.
      {LogDirection::Received, "\\x41", "2026-12-22T06:30:00.123Z < \\\\x41"},
      {LogDirection::Sent, " ~!\"#,", "2026-12-22T06:30:00.123Z >  ~!\"#,"},
      // Bytes dropped unread: their line ends stay in the one line.
      {LogDirection::Discarded, "\nD=0\r\n", "2026-12-22T06:30:00.123Z - \\x0aD=0\\x0d\\x0a"},
  };
  for (const Case& c : cases) EXPECT_EQ(sessionLogLine(when, c.direction, c.text), c.line);
}

// A plain function, because SessionLog::Clock is a function pointer; the same instant each time
// lets the expected lines be literals.
system_clock::time_point fixedClock() { return at(2026, 12, 22, 6, 30, 0, 123); }

TEST(SessionLog, RecordsEachLineWithItsTimeAndSaysWhenTheFileFails) {
  auto file = std::make_unique<platform::FakeLineSink>();
  // Taken before the move: the sink itself stays where it is, but log owns it from then on, so
  // this reference is good only while log lives.
  platform::FakeLineSink& lines = *file;
  SessionLog log(std::move(file), &fixedClock);
  EXPECT_TRUE(log.record(LogDirection::Sent, "S"));
  EXPECT_TRUE(log.record(LogDirection::Received, "R=50255000.000000Hz F=32F0B146SN000001"));
  EXPECT_EQ(lines.lines, (std::vector<std::string>{
                             "2026-12-22T06:30:00.123Z > S",
                             "2026-12-22T06:30:00.123Z < R=50255000.000000Hz F=32F0B146SN000001"}));
  // From here the sink refuses lines, and record() must hand that result back, as its return value
  // is how the caller learns of it.
  lines.failWrites = true;
  EXPECT_FALSE(log.record(LogDirection::Sent, "E"));
}

}  // namespace
}  // namespace devicelink
