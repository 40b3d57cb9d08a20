// Ending a run other than by the quit key typed on the terminal: keys from a
// pipe or a file (scripted use), and signals from outside.

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "tests/harness.h"

namespace e2e {
namespace {

struct Script {
  const char* name;
  Input input;
  std::string keys;
  /// The row the cursor is left on without a quit key: empty, or the
  /// prompt of the entry the input ended in (as the quit key leaves its echo).
  std::string entryRow = {};
  friend void PrintTo(const Script& c, std::ostream* out) { *out << c.name; }
};

class ScriptedInput : public EndToEnd, public ::testing::WithParamInterface<Script> {};

// Keys come from the input; its end acts as the quit key without the echo.
TEST_P(ScriptedInput, RunsTheKeysAndEndsCleanly) {
  const Script& script = GetParam();
  writeConfig();
  ASSERT_TRUE(startSimulator());
  ProgramOptions options;
  options.input = script.input;
  options.input_bytes = script.keys;
  Program& run = startProgram(options);
  ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.dump();

  // Where the program left the cursor, in bright white, before it handed
  // the screen back on a fresh line in the terminal's own colours.
  const auto left = screenBeforeHandBack(run);
  const std::string cursorRow = left->row(left->cursor().row);
  if (script.keys.find('Q') != std::string::npos) {
    EXPECT_EQ(cursorRow, "Q") << left->dump();
  } else {
    EXPECT_EQ(cursorRow, script.entryRow) << left->dump();
    EXPECT_FALSE(run.screen().findRowStartingWith("Q")) << "an echo of the quit key\n" << run.dump();
  }
  EXPECT_EQ(left->penColour(), 15);
  EXPECT_TRUE(handedBackCleanly(run));
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());

  // Two status queries at start-up, one more for each "S" typed; the only
  // frequency command is the start-up's: an entry left open sends nothing.
  const auto log = simLog();
  const auto queries = std::count(log.begin(), log.end(), "S");
  EXPECT_EQ(queries, 2 + std::count(script.keys.begin(), script.keys.end(), 'S')) << run.dump();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& line) {
              return line.starts_with("F=") || line.starts_with("R=");
            }),
            1)
      << run.dump();
}

INSTANTIATE_TEST_SUITE_P(
    E2e, ScriptedInput,
    ::testing::Values(Script{"PipeWithStatusAndQuit", Input::Pipe, "SQ"},
                      Script{"FileWithStatusAndQuit", Input::File, "SQ"},
                      Script{"PipeThatJustEnds", Input::Pipe, ""},
                      Script{"FileThatJustEnds", Input::File, ""},
                      Script{"PipeEndingAfterAStatusQuery", Input::Pipe, "S"},
                      // The input ends in an entry, before a key of its line.
                      Script{"PipeEndingInTheSerialNumberEntry", Input::Pipe, "N",
                             "N             The Serial Number"},
                      Script{"PipeEndingInTheFrequencyEntry", Input::Pipe, "F",
                             "F                      Decimal Output Frequency"},
                      Script{"PipeEndingInTheReferenceEntry", Input::Pipe, "R",
                             "R                      Decimal Reference Frequency"},
                      Script{"PipeEndingInTheMultiplierEntry", Input::Pipe, "M",
                             "                                       Inc/Dec Multiplyer"}),
    CaseName());

class Signals : public EndToEnd, public ::testing::WithParamInterface<int> {
 protected:
  /// Waits until the program has taken the terminal over (raw keyboard), so
  /// that getting it back is something to check.
  bool terminalTakenOver(Program& run) {
    return run.waitUntil([&] { return run.termiosNow() != run.termiosBefore(); }, 5s,
                         "the program to change the terminal settings");
  }
};

TEST_P(Signals, RestoreTheTerminalSettings) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  Program& run = startProgram();
  ASSERT_TRUE(terminalTakenOver(run));
  ASSERT_TRUE(run.waitForText(helpLines().back()));
  run.signal(GetParam());
  EXPECT_NE(run.waitForExit().kind, ExitStatus::Kind::Running);
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
  EXPECT_TRUE(handedBackCleanly(run));
}

// The program may be anywhere when the signal comes: here it waits for a
// device that does not answer.
TEST_P(Signals, RestoreTheTerminalSettingsWhileWaitingForTheDevice) {
  writeConfig();
  ASSERT_TRUE(startSimulator({"--fault", "silent"}));
  Program& run = startProgram();
  ASSERT_TRUE(terminalTakenOver(run));
  ASSERT_TRUE(run.waitUntil([&] { return !simLog().empty(); }, 5s, "the status query"));
  run.signal(GetParam());
  const ExitStatus status = run.waitForExit();
  EXPECT_NE(status.kind, ExitStatus::Kind::Running);
  EXPECT_NE(status, ExitStatus::exited(24)) << "the signal did not end the wait";
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
  EXPECT_TRUE(handedBackCleanly(run));
}

// A terminal that takes no output for a moment (a slow link, a busy
// terminal; here its output stopped as by XOFF) still gets the hand-back
// once it takes output again: the few bytes are worth a short wait.
TEST_P(Signals, RestoreTheTerminalThatTakesNoOutputForAMoment) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  Program& run = startProgram();
  ASSERT_TRUE(run.waitForStatusLines(2));
  const int terminal = ::open(run.terminalPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0) << run.terminalPath();
  ASSERT_EQ(::tcflow(terminal, TCOOFF), 0);
  run.signal(GetParam());
  run.pumpFor(100ms);
  ::tcflow(terminal, TCOON);
  ::close(terminal);
  EXPECT_NE(run.waitForExit().kind, ExitStatus::Kind::Running);
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
  EXPECT_TRUE(handedBackCleanly(run));
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=32F0B146SN000001", "S"}));
}

// A terminal that never takes output again does not keep the program from
// ending by the signal, with the keyboard's settings back.
TEST_P(Signals, EndWhenTheTerminalNeverTakesOutputAgain) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  Program& run = startProgram();
  ASSERT_TRUE(run.waitForStatusLines(2));
  const int terminal = ::open(run.terminalPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0) << run.terminalPath();
  ASSERT_EQ(::tcflow(terminal, TCOOFF), 0);
  run.signal(GetParam());
  const ExitStatus status = run.waitForExit(10s);
  ::tcflow(terminal, TCOON);
  ::close(terminal);
  EXPECT_EQ(status, ExitStatus::signalled(GetParam()));
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=32F0B146SN000001", "S"}));
}

// The signal comes while the first coloured screen is being written, here
// held by the terminal: no way out can tell how much of it got through, so
// it resets the colours in any case.
TEST_P(Signals, RestoreTheTerminalWhileTheFirstScreenIsWritten) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  ProgramOptions options;
  options.in_child = [] { ::tcflow(STDOUT_FILENO, TCOOFF); };
  Program& run = startProgram(options);
  // Blocked in a write, which can only be the screen's.
  const std::string syscall = "/proc/" + std::to_string(run.pid()) + "/syscall";
  ASSERT_TRUE(run.waitUntil(
      [&] {
        std::ifstream file(syscall);
        long number = -1;
        return (file >> number) && number == SYS_write;
      },
      5s, "the program to write to the stopped terminal"));
  run.signal(GetParam());
  run.pumpFor(100ms);
  const int terminal = ::open(run.terminalPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0) << run.terminalPath();
  ::tcflow(terminal, TCOON);
  ::close(terminal);
  EXPECT_NE(run.waitForExit().kind, ExitStatus::Kind::Running);
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
  EXPECT_TRUE(handedBackCleanly(run));
  // The device heard the start-up at most, as far as it had come.
  const std::vector<std::string> startUp = {"S", "F=32F0B146SN000001", "S"};
  const std::vector<std::string> log = simLog();
  ASSERT_LE(log.size(), startUp.size());
  EXPECT_TRUE(std::equal(log.begin(), log.end(), startUp.begin()));
}

INSTANTIATE_TEST_SUITE_P(E2e, Signals, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return std::string(sigabbrev_np(p.param));
                         });

}  // namespace
}  // namespace e2e
