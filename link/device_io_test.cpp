// Reading replies under the limits that keep a faulty device from holding
// the program: 2 s of silence, 5 s for a whole item after its command, 255
// characters an item. The fake port keeps its own clock, so nothing here
// waits.

#include "link/device_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "link/hints.h"
#include "link/link_test_support.h"
#include "platform/serial_port.h"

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

// A port name is quoted as read, but no byte of it outside printable ASCII
// reaches the screen.
TEST_F(LinkTest, PortNameIsQuotedWithoutItsControlBytes) {
  try {
    openDeviceLink(session, "\x1b]0;\x07\x9b", "FE5680A.CFG item 1");
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 64);
  }
  EXPECT_EQ(screen.lines().back(),
            "{FG 7 BG 0}Error 64 at pgm-ctr: openDeviceLink (FE5680A.CFG item 1 \"?]0;??\" is not "
            "COM1 to COM256)");
}

// One check decides what names a port: the whole item, "COM" in any case
// and the number 1 to 256, then only blanks or one colon. Any other item,
// in whatever way it is wrong, is error 64 naming it; a name that passes
// gets to the opening. There a dangling link of the port's name in the
// current directory stands for the port, so no real one is touched; COM1
// is one of them, so that COM12 read as COM1 would show.
TEST(OpenDeviceLink, OnlyWholeComNamesGetPastTheNameCheck) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::path dir;
  for (int attempt = 0; dir.empty(); ++attempt) {
    const std::filesystem::path candidate = std::filesystem::temp_directory_path() /
        ("ports-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
         std::to_string(attempt));
    if (std::filesystem::create_directory(candidate)) dir = candidate;
  }
  std::filesystem::current_path(dir);
  for (const char* port : {"COM1", "COM2", "COM3", "COM4", "COM12", "COM200", "COM256"}) {
    std::error_code made;
    std::filesystem::create_symlink(std::string("missing-") + port, port, made);
    // Where COM ports are the system's own (Windows), no link can stand for
    // them, and the test must not open a real one.
    if (made || platform::serialPortPath(port) != std::string("./") + port) {
      std::filesystem::current_path(before);
      std::filesystem::remove_all(dir);
      GTEST_SKIP() << port << " is the system's own port here, not a link in the current directory";
    }
  }
  struct Case {
    std::string item;
    int status;
    std::string message;
  };
  const std::string notAPort = "\" is not COM1 to COM256";
  const Case cases[] = {
      {"COM1", 68, "COM1 -> ./missing-COM1: "},
      {"com2", 68, "com2 -> ./missing-COM2: "},
      {"CoM3    ", 68, "CoM3 -> ./missing-COM3: "},
      {"COM4:", 68, "COM4 -> ./missing-COM4: "},
      {"cOM4:   ", 68, "cOM4 -> ./missing-COM4: "},
      {"COM12", 68, "COM12 -> ./missing-COM12: "},
      {"COM200 ", 68, "COM200 -> ./missing-COM200: "},
      {"com256", 68, "com256 -> ./missing-COM256: "},
      {"COM12X", 64, "FE5680A.CFG item 1 \"COM12X" + notAPort},
      {"COM1X", 64, "FE5680A.CFG item 1 \"COM1X" + notAPort},
      {"COM1x   ", 64, "FE5680A.CFG item 1 \"COM1x   " + notAPort},
      {"COM1   x", 64, "FE5680A.CFG item 1 \"COM1   x" + notAPort},
      {"COM1::", 64, "FE5680A.CFG item 1 \"COM1::" + notAPort},
      {"COM1 :", 64, "FE5680A.CFG item 1 \"COM1 :" + notAPort},
      {"COM1:x", 64, "FE5680A.CFG item 1 \"COM1:x" + notAPort},
      {" COM1", 64, "FE5680A.CFG item 1 \" COM1" + notAPort},
      {"COM5.1", 64, "FE5680A.CFG item 1 \"COM5.1" + notAPort},
      {"COM257", 64, "FE5680A.CFG item 1 \"COM257" + notAPort},
      {"COM1000", 64, "FE5680A.CFG item 1 \"COM1000" + notAPort},
      {"COM0", 64, "FE5680A.CFG item 1 \"COM0" + notAPort},
      {"COM01", 64, "FE5680A.CFG item 1 \"COM01" + notAPort},
      {"LPT1", 64, "FE5680A.CFG item 1 \"LPT1" + notAPort},
      {"CO1", 64, "FE5680A.CFG item 1 \"CO1" + notAPort},
      {"COM", 64, "FE5680A.CFG item 1 \"COM" + notAPort},
      {"COM:", 64, "FE5680A.CFG item 1 \"COM:" + notAPort},
      {"    ", 64, "FE5680A.CFG item 1 \"    " + notAPort},
      {"", 64, "FE5680A.CFG item 1 \"" + notAPort},
  };
  for (const Case& c : cases) {
    platform::FakeConsole screen;
    EntryConsoleAdapter entryConsole(screen);
    numentry::NumberEntry entry(entryConsole);
    Session session(screen, entryConsole, entry);
    try {
      openDeviceLink(session, c.item, "FE5680A.CFG item 1");
      ADD_FAILURE() << "\"" << c.item << "\" opened";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, c.status) << "\"" << c.item << "\"";
    }
    EXPECT_NE(screen.transcript().find("openDeviceLink (" + c.message), std::string::npos)
        << "\"" << c.item << "\": " << screen.transcript();
  }
  std::filesystem::current_path(before);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace devicelink
