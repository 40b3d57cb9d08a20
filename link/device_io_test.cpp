// Reading replies under the limits that keep a faulty device from holding
// the program: 2 s of silence, 5 s for a whole item after its command, 255
// characters an item. The fake port keeps its own clock, so nothing here
// waits.

#include "link/device_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "link/hints.h"
#include "link/link_test_support.h"

namespace devicelink {
namespace {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

constexpr char kStatus[] = "R=50255000.000000Hz F=32F0B146SN000001\r\nD=0\r\n";

struct PaceCase {
  const char* name;
  Millis byteDelay;     ///< before each byte of the reply
  ItemRead::Kind kind;  ///< of the first item
  Millis endsAfter;     ///< the command: when the read gave up or ended
};

void PrintTo(const PaceCase& c, std::ostream* out) { *out << c.name; }

class ReplyPace : public LinkTest, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(ReplyPace, LimitsTheWaitForEachCharacterAndForTheWholeItem) {
  const PaceCase& c = GetParam();
  port->byteDelay = c.byteDelay;
  port->answerNextStatus(kStatus);
  ASSERT_TRUE(session.link->writeLine("S").ok);
  const auto sent = port->now;
  std::string failure;
  const ItemRead read = session.link->receiveItem(screen, failure);
  EXPECT_EQ(read.kind, c.kind);
  if (c.kind == ItemRead::Kind::Item) {
    EXPECT_EQ(read.text, "R=50255000.000000Hz F=32F0B146SN000001");
  }
  EXPECT_EQ(port->now - sent, c.endsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyPace,
    ::testing::Values(
        PaceCase{"AtOnce", 0ms, ItemRead::Kind::Item, 0ms},
        // 39 bytes up to the item's CR: 3.9 s, inside the deadline.
        PaceCase{"SlowButInTime", 100ms, ItemRead::Kind::Item, 3900ms},
        PaceCase{"JustInTime", 128ms, ItemRead::Kind::Item, 4992ms},
        // Each byte comes within 2 s, yet the item never would in time.
        PaceCase{"Dribbling", 1900ms, ItemRead::Kind::Overdue, 5000ms},
        PaceCase{"JustTooSlow", 129ms, ItemRead::Kind::Overdue, 5000ms},
        // A pause of more than 2 s is silence, whatever the deadline.
        PaceCase{"PausingTooLong", 2001ms, ItemRead::Kind::TimedOut, 2000ms}),
    [](const auto& test) { return std::string(test.param.name); });

// The deadline runs from the command, over every item of the reply.
TEST_F(LinkTest, SecondItemOfTheReplyMustArriveInTimeToo) {
  port->byteDelay = 120ms;  // the first item's 39 bytes take 4.68 s
  port->answerNextStatus(kStatus);
  ASSERT_TRUE(session.link->writeLine("S").ok);
  std::string failure;
  EXPECT_EQ(session.link->receiveItem(screen, failure).kind, ItemRead::Kind::Item);
  EXPECT_EQ(session.link->receiveItem(screen, failure).kind, ItemRead::Kind::Overdue);
}

// Each command starts a deadline of its own.
TEST_F(LinkTest, EachCommandStartsANewDeadline) {
  port->byteDelay = 100ms;
  std::string failure;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(session.link->writeLine("E").ok);
    EXPECT_EQ(session.link->receiveItem(screen, failure).text, "OK") << i;
    port->now += 4s;  // the program busy elsewhere before the next command
  }
}

// A reply that came in while the program was stopped (Ctrl-Z, SIGSTOP)
// past the deadline is there to be read: the deadline holds a slow device
// to account, not a program that did not look. A reply still short of its
// line end by then is overdue.
TEST_F(LinkTest, ReplyThatArrivedWhileTheProgramWasStoppedIsRead) {
  std::string failure;
  port->answerNextStatus(kStatus);
  ASSERT_TRUE(session.link->writeLine("S").ok);
  port->now += 6s;
  const ItemRead read = session.link->receiveItem(screen, failure);
  EXPECT_EQ(read.kind, ItemRead::Kind::Item);
  EXPECT_EQ(read.text, "R=50255000.000000Hz F=32F0B146SN000001");
  EXPECT_EQ(session.link->receiveItem(screen, failure).text, "D=0");

  port->answers = false;
  port->serve("R=50255000.000000Hz");
  ASSERT_TRUE(session.link->writeLine("S").ok);
  port->now += 6s;
  EXPECT_EQ(session.link->receiveItem(screen, failure).kind, ItemRead::Kind::Overdue);
}

struct EndCase {
  const char* name;
  std::string reply;     ///< all the device sends
  Millis byteDelay;
  int error;
  std::string message;   ///< the whole error line
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

/// The screen's last lines: the error line `message`, then `hint` line by
/// line.
::testing::AssertionResult endsWithError(const platform::FakeConsole& screen,
                                         const std::string& message, std::string_view hint) {
  std::vector<std::string> expected = {"{FG 7 BG 0}" + message};
  while (!hint.empty()) {
    const std::size_t end = hint.find('\n');
    expected.emplace_back(hint.substr(0, end));
    hint = end == std::string_view::npos ? std::string_view() : hint.substr(end + 1);
  }
  const std::vector<std::string>& lines = screen.lines();
  if (lines.size() >= expected.size() &&
      std::equal(expected.begin(), expected.end(), lines.end() - static_cast<long>(expected.size()))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "expected the screen to end with\n"
                                       << ::testing::PrintToString(expected) << "\n"
                                       << screen.transcript();
}

class ReplyLimits : public LinkTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ReplyLimits, EndTheProgramWithTheirError) {
  const EndCase& c = GetParam();
  port->answers = false;
  port->serve(c.reply);
  port->byteDelay = c.byteDelay;
  try {
    queryStatus(session);
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, c.error);
    EXPECT_FALSE(end.asQuit);
  }
  // No answer in time: what to check follows the error line.
  EXPECT_TRUE(endsWithError(screen, c.message, c.error == 24 ? kNoAnswerHint : ""));
  EXPECT_EQ(port->lines, std::vector<std::string>{"S"});
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyLimits,
    ::testing::Values(
        EndCase{"Flood", std::string(100000, 'X'), 0ms, 5,
                "Error 5 at pgm-ctr: queryStatus (reply item longer than 255 characters)"},
        EndCase{"Dribble", kStatus, 1900ms, 24,
                "Error 24 at pgm-ctr: queryStatus (reply item not complete 5 seconds after the "
                "command)"},
        // Blanks in front are skipped, not kept: only the deadline ends them.
        EndCase{"FloodOfBlanks", std::string(10000, ' '), 1ms, 24,
                "Error 24 at pgm-ctr: queryStatus (reply item not complete 5 seconds after the "
                "command)"},
        EndCase{"Silence", "", 0ms, 24,
                "Error 24 at pgm-ctr: queryStatus (no answer from the device for 2 seconds)"}),
    [](const auto& test) { return std::string(test.param.name); });

// Every failure on the line names the port and where it led.
TEST_F(LinkTest, LineFailuresNameThePort) {
  auto owned = std::make_unique<FakeDevicePort>();
  FakeDevicePort& device = *owned;
  device.answers = false;
  session.link = std::make_unique<DeviceLink>(std::move(owned), "COM1 -> /dev/ttyUSB0",
                                              [&device] { return device.now; });
  try {
    queryStatus(session);
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 24);
  }
  EXPECT_TRUE(endsWithError(screen,
                            "Error 24 at pgm-ctr: queryStatus (COM1 -> /dev/ttyUSB0: no answer "
                            "from the device for 2 seconds)",
                            kNoAnswerHint));
}

}  // namespace
}  // namespace devicelink
