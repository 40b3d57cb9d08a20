// The terminal is handed back as it was found on every way out, from
// wherever the program is when it ends. Covered elsewhere, with the same
// check: the quit key (keys_test.cpp), every fatal error (fatal_errors_test,
// fault_suite_test), "BYE" as a whole line in each entry (entry_keys_test),
// and SIGTERM, SIGHUP and SIGINT while idle or waiting for the device
// (ending_test). Here: the ends from the middle of a number entry.

#include <signal.h>

#include <string>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

class TerminalRestore : public EndToEnd {
 protected:
  /// Start-up done, then key F: the program waits in the number entry.
  bool inOutputFrequencyEntry() {
    if (!startUp()) return false;
    program_->type("F");
    return program_->waitForText("Decimal Output Frequency ");
  }
  /// What the device received after the start-up's three commands.
  std::vector<std::string> commandsAfterStartUp() const {
    std::vector<std::string> log = simLog();
    return log.size() > 3 ? std::vector<std::string>(log.begin() + 3, log.end())
                          : std::vector<std::string>{};
  }
};

struct EndingLine {
  const char* name;
  std::string line;
  std::vector<std::string> printed;  ///< what the line printed before it ended
  friend void PrintTo(const EndingLine& c, std::ostream* out) { *out << c.name; }
};

class EndingWords : public TerminalRestore, public ::testing::WithParamInterface<EndingLine> {};

// "BYE" and "STOP" end at once from anywhere in a line, a loop included:
// what was printed before is on the screen, nothing after them runs, the
// device hears nothing more, and the quit key's own steps (colour 15) are
// skipped.
TEST_P(EndingWords, EndTheProgramAndGiveTheTerminalBack) {
  const EndingLine& c = GetParam();
  ASSERT_TRUE(inOutputFrequencyEntry());
  program_->type(c.line + "\r");
  ASSERT_EQ(program_->waitForExit(), ExitStatus::exited(0)) << program_->dump();
  EXPECT_EQ(program_->termiosAfter(), program_->termiosBefore());
  for (const std::string& text : c.printed) {
    EXPECT_TRUE(program_->screen().findRowStartingWith(text)) << "\"" << text << "\" missing\n"
                                                              << program_->dump();
  }
  EXPECT_FALSE(program_->screen().findRowStartingWith(" 99 ")) << "a word after the end ran\n"
                                                               << program_->dump();
  EXPECT_EQ(screenBeforeHandBack(*program_)->penColour(), 14) << program_->dump();
  EXPECT_TRUE(handedBackCleanly(*program_));
  EXPECT_EQ(commandsAfterStartUp(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    E2e, EndingWords,
    ::testing::Values(EndingLine{"Stop", "STOP", {}},
                      EndingLine{"ByeAfterPrinting", "1 . 2 . BYE 99 .", {" 1 ", " 2 "}},
                      EndingLine{"StopAfterPrinting", "7 . STOP 99 .", {" 7 "}},
                      EndingLine{"ByeInsideALoop",
                                 "5 0 DO R@ . R@ 2 = IF BYE THEN LOOP 99 .",
                                 {" 0 ", " 1 ", " 2 "}},
                      EndingLine{"StopInsideABeginLoop",
                                 "0 BEGIN 1 + DUP . DUP 3 = IF STOP THEN 1 UNTIL",
                                 {" 1 ", " 2 ", " 3 "}}),
    CaseName());

class SignalsInAnEntry : public TerminalRestore, public ::testing::WithParamInterface<int> {};

// Half a line typed: the line editor is active when the signal comes.
TEST_P(SignalsInAnEntry, RestoreTheTerminalWhileALineIsTyped) {
  ASSERT_TRUE(inOutputFrequencyEntry());
  program_->type("12 3");
  ASSERT_TRUE(program_->waitForText("Decimal Output Frequency 12 3"));
  program_->signal(GetParam());
  EXPECT_EQ(program_->waitForExit(), ExitStatus::signalled(GetParam())) << program_->dump();
  EXPECT_EQ(program_->termiosAfter(), program_->termiosBefore());
  EXPECT_TRUE(handedBackCleanly(*program_));
  // The line typed so far stays; the prompt comes on the row below it.
  EXPECT_TRUE(program_->row(program_->cursor().row - 1).ends_with("Decimal Output Frequency 12 3"))
      << program_->dump();
  EXPECT_EQ(commandsAfterStartUp(), std::vector<std::string>{});
}

// A line that never ends keeps the program computing, not waiting.
TEST_P(SignalsInAnEntry, RestoreTheTerminalDuringARunawayLoop) {
  ASSERT_TRUE(inOutputFrequencyEntry());
  program_->type("0 BEGIN 1 + 1 UNTIL\r");
  program_->pumpFor(200ms);
  ASSERT_TRUE(program_->running());
  program_->signal(GetParam());
  EXPECT_EQ(program_->waitForExit(), ExitStatus::signalled(GetParam())) << program_->dump();
  EXPECT_EQ(program_->termiosAfter(), program_->termiosBefore());
  EXPECT_TRUE(handedBackCleanly(*program_));
  EXPECT_EQ(commandsAfterStartUp(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(E2e, SignalsInAnEntry, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return std::string(sigabbrev_np(p.param));
                         });

// Ctrl-C typed (the keyboard is raw, so it is a key, not a signal) breaks a
// runaway loop: "BREAK", then a new line for the same entry, and the
// program goes on.
TEST_F(TerminalRestore, CtrlCTypedBreaksARunawayLoopAndTheProgramGoesOn) {
  ASSERT_TRUE(inOutputFrequencyEntry());
  program_->type("BEGIN 1 UNTIL\r");
  program_->pumpFor(200ms);
  ASSERT_TRUE(program_->running());
  program_->type("\x03");
  ASSERT_TRUE(program_->waitForText("BREAK"));
  program_->type("8388608\r");
  ASSERT_TRUE(program_->waitForStatusLines(3));
  program_->type("Q");
  ASSERT_EQ(program_->waitForExit(), ExitStatus::exited(0)) << program_->dump();
  EXPECT_EQ(commandsAfterStartUp(), (std::vector<std::string>{"F=2ABB5362SN000001", "S"}));
  EXPECT_EQ(program_->termiosAfter(), program_->termiosBefore());
}

}  // namespace
}  // namespace e2e
