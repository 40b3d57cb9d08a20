// Signals from outside, beyond the three that ending_test covers: every one
// whose default action ends the process hands the terminal back first (its
// settings, its colours, a fresh line) and still ends the program by that
// signal; stop and continue keep the
// keyboard usable.

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>

#include <string>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

struct Ending {
  std::string name;
  int signal;
  friend void PrintTo(const Ending& c, std::ostream* out) { *out << "SIG" << c.name; }
};

// SIGSEGV, SIGBUS and SIGFPE are left to the unit tests (posix_terminal_test),
// which know when a sanitizer build has taken them over.
std::vector<Ending> endingSignals() {
  std::vector<Ending> all;
  for (int s : {SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGSTKFLT, SIGXCPU,
                SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS}) {
    all.push_back({sigabbrev_np(s), s});
  }
  all.push_back({"RTMIN", SIGRTMIN});
  all.push_back({"RTMIN_plus_7", SIGRTMIN + 7});
  all.push_back({"RTMAX", SIGRTMAX});
  return all;
}

class EndingSignals : public EndToEnd, public ::testing::WithParamInterface<Ending> {
 protected:
  void SetUp() override {
    // Several of these dump core by default; the test wants the status only.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
  }
};

TEST_P(EndingSignals, GiveTheTerminalBackAndEndByTheSignal) {
  const Ending& c = GetParam();
  ASSERT_TRUE(startUp());
  ASSERT_NE(program_->termiosNow(), program_->termiosBefore()) << "the keyboard is not raw";
  program_->signal(c.signal);
  EXPECT_EQ(program_->waitForExit(), ExitStatus::signalled(c.signal)) << program_->dump();
  EXPECT_EQ(program_->termiosAfter(), program_->termiosBefore());
  EXPECT_TRUE(handedBackCleanly(*program_));
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{});
}

// A runaway loop keeps the program computing: the signal finds it there.
TEST_P(EndingSignals, GiveTheTerminalBackDuringARunawayLoop) {
  const Ending& c = GetParam();
  ASSERT_TRUE(startUp());
  program_->type("F");
  ASSERT_TRUE(program_->waitForText("Decimal Output Frequency "));
  program_->type("0 BEGIN 1 + 1 UNTIL\r");
  program_->pumpFor(100ms);
  ASSERT_TRUE(program_->running());
  program_->signal(c.signal);
  EXPECT_EQ(program_->waitForExit(), ExitStatus::signalled(c.signal)) << program_->dump();
  EXPECT_EQ(program_->termiosAfter(), program_->termiosBefore());
  EXPECT_TRUE(handedBackCleanly(*program_));
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(E2e, EndingSignals, ::testing::ValuesIn(endingSignals()), CaseName());

struct Stop {
  const char* name;
  int signal;
  /// The job shell puts its own settings back when the program stops, as
  /// shells do; kept off, what the program left shows.
  bool shellRestores;
  friend void PrintTo(const Stop& c, std::ostream* out) { *out << c.name; }
};

// The program under a shell's job control (job_shell): stopped from
// outside, then "fg".
class JobControl : public EndToEnd, public ::testing::WithParamInterface<Stop> {
 protected:
  pid_t programPid() {
    pid_t pid = 0;
    if (!program_->waitUntil([&] { return !dir_.read("program.pid").empty(); }, 5s,
                             "the job shell's program.pid")) {
      return 0;
    }
    pid = static_cast<pid_t>(std::stol(dir_.read("program.pid")));
    return pid;
  }
  /// The state letter of /proc/PID/stat: 'T' while stopped.
  char state(pid_t pid) const {
    const std::string stat = readProc("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
  }
  static std::string readProc(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
      char buffer[512];
      const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
      text.assign(buffer, n);
      std::fclose(f);
    }
    return text;
  }
};

// While stopped the terminal has the settings it had before the program ran;
// after "fg" the keyboard is raw again: a key works without Enter. Nothing
// is drawn meanwhile, so the screen stays as it was.
TEST_P(JobControl, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  const Stop& c = GetParam();
  writeConfig();
  ASSERT_TRUE(startSimulator());
  ProgramOptions options;
  options.path = FE5680A_JOB_SHELL;
  if (!c.shellRestores) options.arguments.push_back("--keep-settings");
  options.arguments.push_back(programPath());
  Program& run = startProgram(options);
  ASSERT_TRUE(run.waitForStatusLines(2));
  const pid_t pid = programPid();
  ASSERT_GT(pid, 0);
  const TermSettings raw = run.termiosNow();
  ASSERT_NE(raw, run.termiosBefore());

  // Ctrl-Z typed is a key like any other: the keyboard sends no signals.
  run.type("\x1a");
  run.pumpFor(100ms);
  ASSERT_NE(state(pid), 'T') << "Ctrl-Z stopped the program";

  const std::size_t drawn = run.output().size();
  ::kill(pid, c.signal);
  ASSERT_TRUE(run.waitUntil([&] { return state(pid) == 'T'; }, 5s, "the program to stop"));
  run.pumpFor(100ms);
  EXPECT_EQ(run.termiosNow(), run.termiosBefore()) << "the terminal stayed raw while stopped";

  // Bracketed paste goes off with the keyboard where the program has the
  // stop in hand (SIGSTOP it cannot see), and on again with it.
  const std::string whileStopped = run.output().substr(drawn);
  EXPECT_EQ(whileStopped, c.shellRestores ? "" : "\x1b[?2004l") << visible(whileStopped);

  run.signal(SIGUSR1);  // fg
  ASSERT_TRUE(run.waitUntil([&] { return state(pid) != 'T' && run.termiosNow() == raw; }, 5s,
                            "the program to take the keyboard again"));
  // Since the stop: where the program could not see it (SIGSTOP), paste
  // mode is still on in the output before it, and the keyboard is raw again
  // a moment before paste mode is written.
  ASSERT_TRUE(run.waitUntil([&] { return bracketedPasteOn(run.output().substr(drawn)); }, 5s,
                            "bracketed paste on again"));
  // Nothing else was drawn: the screen stays as it was. (A shell may have
  // turned paste mode off for its prompt, so "fg" turns it on in any case.)
  const std::string sinceStop = run.output().substr(drawn);
  EXPECT_EQ(sinceStop, whileStopped + "\x1b[?2004h") << visible(sinceStop);
  ASSERT_TRUE(typeAndWaitForStatus("S"));  // no Enter: raw mode again
  run.type("Q");
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
  EXPECT_FALSE(bracketedPasteOn(run.output()));
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{"S"});
}

INSTANTIATE_TEST_SUITE_P(E2e, JobControl,
                         ::testing::Values(Stop{"TerminalStop", SIGTSTP, false},
                                           Stop{"StopSignal", SIGSTOP, true}),
                         CaseName());

class WithoutJobControl : public EndToEnd {};

// Where no shell controls the program's process group the kernel drops the
// stop: the program must not be left with the terminal's own settings.
TEST_F(WithoutJobControl, ADroppedStopLeavesTheKeyboardRaw) {
  ASSERT_TRUE(startUp());
  const TermSettings raw = program_->termiosNow();
  program_->signal(SIGTSTP);
  program_->pumpFor(200ms);
  ASSERT_TRUE(program_->running());
  EXPECT_EQ(program_->termiosNow(), raw);
  ASSERT_TRUE(typeAndWaitForStatus("S"));
  program_->type("Q");
  EXPECT_EQ(program_->waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(program_->termiosAfter(), program_->termiosBefore());
}

}  // namespace
}  // namespace e2e
