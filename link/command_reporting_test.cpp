// The operations as command mode runs them (Reporting::Command): the same
// exchanges as for the keys, no status lines on the console, and a refusal
// that ends the program instead of querying the status. And the session
// log, which sees every line sent and every item received.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/device_io.h"
#include "link/entry_commands.h"
#include "link/link_test_support.h"
#include "link/program_end.h"
#include "link/session_log.h"
#include "link/tuning.h"
#include "platform/fake_line_sink.h"

namespace devicelink {
namespace {

class CommandReporting : public LinkTest {
 protected:
  CommandReporting() { session.reporting = Reporting::Command; }

  /// Runs `operation`; the status it ended the program with, if it did.
  template <class Operation>
  std::optional<int> endsWith(Operation operation) {
    try {
      operation();
    } catch (const ProgramEnd& end) {
      return end.status;
    }
    return std::nullopt;
  }
};

TEST_F(CommandReporting, ChangesRunAsForTheKeysWithoutStatusLines) {
  start();
  step(session, 1, StepDirection::Up);
  setReferenceFrequency(session, 50255010);
  setSerialNumber(session, "SN000002");
  storeInEeprom(session);
  EXPECT_EQ(port->lines, (std::vector<std::string>{"F=32F0B147SN000001", "S", "R=50255010.000000", "S",
                                                   "F=32F0B147SN000002", "S", "E", "S"}));
  // The session holds what the last query reported; the console got nothing.
  EXPECT_EQ(session.device.ReportedWordText, "32F0B147");
  EXPECT_EQ(session.device.SerialNumberText, "SN000002");
  EXPECT_EQ(screen.transcript(), "");
}

TEST_F(CommandReporting, ARefusalWritesItsMessageAndEndsWithNothingMoreSent) {
  struct Case {
    const char* name;
    unsigned word;
    std::function<void(Session&)> operation;
    const char* transcript;  // the step keys start a row after their echo first
  };
  const Case cases[] = {
      {"step below word 0", 0, [](Session& s) { step(s, 1, StepDirection::Down); },
       "\nShould be in the range of 0Hz to 25127499.988299Hz\n"},
      {"step above the top word", 0x7FFFFFFF, [](Session& s) { step(s, 4096, StepDirection::Up); },
       "\nShould be in the range of 0Hz to 25127499.988299Hz\n"},
      {"frequency out of range", 0x32F0B146, [](Session& s) { sendFrequencyCommand(s, 30e6); },
       "Should be in the range of 0Hz to 25127499.988299Hz\n"},
      {"reference outside the window", 0x32F0B146, [](Session& s) { setReferenceFrequency(s, 50255200); },
       "Should be in the range of 50255000Hz to 50255100Hz\n"},
      {"serial with a comma", 0x32F0B146, [](Session& s) { setSerialNumber(s, "A,B"); },
       "Serial number must not contain commas, quotes or control characters\n"},
  };
  for (const Case& c : cases) {
    port->word = c.word;
    start();
    EXPECT_EQ(endsWith([&] { c.operation(session); }), kRefusedStatus) << c.name;
    EXPECT_EQ(port->lines, std::vector<std::string>{}) << c.name;
    EXPECT_EQ(screen.transcript(), c.transcript) << c.name;
  }
}

TEST_F(CommandReporting, TheKeysStillQueryTheStatusAfterARefusal) {
  session.reporting = Reporting::Screen;
  start();
  EXPECT_EQ(endsWith([&] { setReferenceFrequency(session, 50255200); }), std::nullopt);
  EXPECT_EQ(port->lines, std::vector<std::string>{"S"});
  EXPECT_NE(screen.transcript().find(" hex\n"), std::string::npos);
}

// What an earlier run left on the line: the tail of its status reply. The
// item read is not the device's form, so the rest, this query's own reply
// included, is dropped once the line is quiet, and "S" asked again.
TEST_F(CommandReporting, StatusNotInTheDevicesFormIsAskedForAgainOnceTheLineIsQuiet) {
  port->serve("00Hz F=32F0B146SN000001\r\nLOCK=1\r\n");
  const auto before = port->now;
  queryStatus(session);
  EXPECT_EQ(port->lines, (std::vector<std::string>{"S", "S"}));
  EXPECT_EQ(session.device.StatusText, "R=50255000.000000Hz F=32F0B146SN000001");
  EXPECT_EQ(session.device.SecondItemText, "D=0");
  EXPECT_EQ(port->now - before, DeviceLink::kQuietGap);
  EXPECT_EQ(screen.transcript(), "");
}

// After a change, the item behind the acknowledgement is not the status:
// the one asked for again shows the word the device took.
TEST_F(CommandReporting, StatusAfterAChangeIsTheDevicesEvenBehindAnExtraItem) {
  start();
  port->answerNextStatus("EXTRA\r\n");
  step(session, 1, StepDirection::Up);
  EXPECT_EQ(port->lines, (std::vector<std::string>{"F=32F0B147SN000001", "S", "S"}));
  EXPECT_EQ(session.device.ReportedWordText, "32F0B147");
}

// A device that never answers in its form hears "S" three times, then the
// program ends with error 5 and the last reply's reason; the state is the
// one before. --every gets the reason instead of the end.
TEST_F(CommandReporting, StatusNeverInTheDevicesFormIsErrorFiveAfterThreeTries) {
  start();
  const DeviceState before = session.device;
  for (int i = 0; i < 3; ++i) port->answerNextStatus("R=50255000.000000Hz F=32f0b146SN000001\r\nD=0\r\n");
  EXPECT_EQ(endsWith([&] { queryStatus(session); }), kUnusableArgument);
  EXPECT_EQ(port->lines, (std::vector<std::string>{"S", "S", "S"}));
  EXPECT_EQ(screen.transcript(),
            "\n{FG 7 BG 0}Error 5 at pgm-ctr: queryStatus (status reply has no word of 8 digits 0-9 or A-F in "
            "characters 23 to 30: '32f0b146'; \"S\" sent 3 times)\n");
  EXPECT_EQ(session.device.StatusText, before.StatusText);
  EXPECT_EQ(session.device.QueryTime, before.QueryTime);

  port->lines.clear();
  for (int i = 0; i < 3; ++i) port->answerNextStatus("#$%R=50255000.000000Hz F=32F0B146SN000001\r\nD=0\r\n");
  EXPECT_EQ(queryStatusOrFault(session),
            "status reply has no reference above 0 Hz in characters 3 to 17: '%R=50255000.000'; \"S\" sent 3 times");
  EXPECT_EQ(port->lines, (std::vector<std::string>{"S", "S", "S"}));
  // The next query is answered in the device's form again.
  EXPECT_EQ(queryStatusOrFault(session), std::nullopt);
  EXPECT_EQ(session.device.ReportedWordText, "32F0B146");
}

// A line that never falls quiet: each wait ends at the reply deadline of
// its "S", so the whole query is bounded, and still only three are sent.
TEST_F(CommandReporting, QuietWaitEndsAtTheReplyDeadline) {
  start();
  port->byteDelay = std::chrono::milliseconds(10);
  std::string chatter;
  for (int i = 0; i < 2000; ++i) chatter += "junk\r\n";
  port->serve(chatter);
  const auto before = port->now;
  EXPECT_EQ(endsWith([&] { queryStatus(session); }), kUnusableArgument);
  EXPECT_EQ(port->lines, (std::vector<std::string>{"S", "S", "S"}));
  const auto took = port->now - before;
  EXPECT_GE(took, 3 * DeviceLink::kReplyDeadline);
  EXPECT_LE(took, 3 * DeviceLink::kReplyDeadline + std::chrono::milliseconds(100));
}

// The keys take the reply as it comes, as ever: no second "S".
TEST_F(CommandReporting, TheKeysTakeTheStatusReplyAsItComes) {
  session.reporting = Reporting::Screen;
  port->answerNextStatus("R=50255000.000000Hz F=32f0b146SN000001\r\nD=0\r\n");
  queryStatus(session);
  EXPECT_EQ(port->lines, std::vector<std::string>{"S"});
  EXPECT_EQ(session.device.ReportedWordText, "32f0b146");
  port->lines.clear();
  port->serve("LOCK=1\r\n");
  EXPECT_EQ(endsWith([&] { queryStatus(session); }), kUnusableArgument);
  EXPECT_EQ(port->lines, std::vector<std::string>{"S"});
}

std::chrono::system_clock::time_point fixedTime() {
  return std::chrono::sys_days(std::chrono::year(2026) / 12 / 22) + std::chrono::hours(6) +
         std::chrono::milliseconds(123);
}

class SessionLogging : public LinkTest {
 protected:
  SessionLogging() {
    auto file = std::make_unique<platform::FakeLineSink>();
    logFile = file.get();
    session.log = std::make_unique<SessionLog>(std::move(file), &fixedTime);
  }
  platform::FakeLineSink* logFile = nullptr;
};

TEST_F(SessionLogging, EveryLineSentAndItemReceivedInOrder) {
  queryStatus(session);
  storeInEeprom(session);
  const std::string t = "2026-12-22T06:00:00.123Z ";
  EXPECT_EQ(logFile->lines, (std::vector<std::string>{
                                t + "> S",
                                t + "< R=50255000.000000Hz F=32F0B146SN000001",
                                t + "< D=0",
                                t + "> E",
                                t + "< OK",
                                t + "> S",
                                t + "< R=50255000.000000Hz F=32F0B146SN000001",
                                t + "< D=0",
                            }));
}

// What is dropped while waiting for a quiet line is logged too, as one
// line: the log shows everything that came.
TEST_F(SessionLogging, WhatIsDroppedUnreadIsLoggedInOneLine) {
  session.reporting = Reporting::Command;
  port->serve("4146SN000001\r\nD=0\r\n");
  queryStatus(session);
  const std::string t = "2026-12-22T06:00:00.123Z ";
  EXPECT_EQ(logFile->lines, (std::vector<std::string>{
                                t + "> S",
                                t + "< 4146SN000001",
                                t + "- \\x0aD=0\\x0d\\x0aR=50255000.000000Hz F=32F0B146SN000001\\x0d\\x0aD=0\\x0d\\x0a",
                                t + "> S",
                                t + "< R=50255000.000000Hz F=32F0B146SN000001",
                                t + "< D=0",
                            }));
}

TEST_F(SessionLogging, AnItemIsLoggedAsReceivedWithItsOddBytesEscaped) {
  port->answerNextStatus("R=50255000.000000Hz F=32F0B146SN\x1b\x7f" "001\r\nsecond\r\n");
  queryStatus(session);
  ASSERT_GE(logFile->lines.size(), 2u);
  EXPECT_EQ(logFile->lines[1], "2026-12-22T06:00:00.123Z < R=50255000.000000Hz F=32F0B146SN\\x1b\\x7f001");
}

// A line is logged once it is written to the port, so the log never claims
// one the device did not get; a log that then fails ends the program before
// anything more happens.
TEST_F(SessionLogging, ALogThatFailsEndsTheProgramAfterTheLineItMissed) {
  logFile->failWrites = true;
  try {
    queryStatus(session);
    ADD_FAILURE() << "the query ran without its log";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, kFileAccessError);
  }
  EXPECT_EQ(port->lines, std::vector<std::string>{"S"});
  EXPECT_NE(screen.transcript().find("Error 75 at pgm-ctr: queryStatus (the session log cannot be written)"),
            std::string::npos)
      << screen.transcript();
}

}  // namespace
}  // namespace devicelink
