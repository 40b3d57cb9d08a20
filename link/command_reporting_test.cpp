// The operations as command mode runs them (Reporting::Command): the same
// exchanges as for the keys, no status lines on the console, and a refusal
// that ends the program instead of querying the status. And the session
// log, which sees every line sent and every item received.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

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
