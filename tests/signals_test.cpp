// Signals from outside, beyond the three that ending_test covers: every one
// whose default action ends the process hands the terminal back first and
// still ends the program by that signal; stop and continue keep the
// keyboard usable.

#include <signal.h>
#include <sys/resource.h>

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

std::vector<Ending> endingSignals() {
  std::vector<Ending> all;
  for (int s : {SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
                SIGALRM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS}) {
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
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(E2e, EndingSignals, ::testing::ValuesIn(endingSignals()), CaseName());

}  // namespace
}  // namespace e2e
