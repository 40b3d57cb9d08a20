// What the program does to the port beyond the exchanges: it refuses its
// own terminal as the port, and it hands the port back with the settings it
// found, whichever way the run ends.

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

struct OwnTerminal {
  const char* name;
  std::string target;  ///< what COM1 points at
  Input input;
  friend void PrintTo(const OwnTerminal& c, std::ostream* out) { *out << c.name; }
};

class OwnTerminalAsPort : public EndToEnd, public ::testing::WithParamInterface<OwnTerminal> {};

// A COM1 link left pointing at a /dev/pts number that is now the operator's
// own terminal: nothing is sent to it and its settings stay.
TEST_P(OwnTerminalAsPort, IsRefusedWithError68) {
  const OwnTerminal& c = GetParam();
  writeConfig();
  dir_.symlink("COM1", c.target);
  ProgramOptions options;
  options.input = c.input;
  options.close_input = false;
  Program& run = startProgram(options);
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(68)) << run.dump();
  EXPECT_TRUE(run.screen().contains("Error 68 at pgm-ctr:")) << run.dump();
  EXPECT_TRUE(run.screen().contains("own terminal")) << run.dump();
  // The port as configured and the terminal it led to.
  EXPECT_TRUE(run.screen().contains("(COM1 -> /dev/")) << run.dump();
  EXPECT_EQ(run.output().find("S\r"), std::string::npos) << "the status query reached the terminal";
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, OwnTerminalAsPort,
    ::testing::Values(OwnTerminal{"ControllingTerminal", "/dev/tty", Input::Terminal},
                      OwnTerminal{"Keyboard", "/dev/stdin", Input::Terminal},
                      OwnTerminal{"ScreenWithKeysFromAPipe", "/dev/stderr", Input::Pipe}),
    CaseName());

struct Ending {
  const char* name;
  std::vector<std::string> simOptions;
  std::string keys;  ///< typed after the start-up
  int signal;        ///< sent after the keys; 0: none
  ExitStatus status;
  friend void PrintTo(const Ending& c, std::ostream* out) { *out << c.name; }
};

class PortSettings : public EndToEnd, public ::testing::WithParamInterface<Ending> {
 protected:
  /// The settings of the simulator's terminal, as the program's port sees them.
  TermSettings portSettings() {
    const int fd = ::open(sim_->linkPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    const bool ok = fd >= 0 && ::tcgetattr(fd, &t) == 0;
    if (fd >= 0) ::close(fd);
    if (!ok) ADD_FAILURE() << "cannot read the settings of " << sim_->linkPath();
    return TermSettings::of(t);
  }
};

TEST_P(PortSettings, AreGivenBackAsFound) {
  const Ending& c = GetParam();
  writeConfig();
  ASSERT_TRUE(startSimulator(c.simOptions));
  const TermSettings found = portSettings();
  Program& run = startProgram();
  if (!c.keys.empty() || c.signal != 0) {
    // Idle after the start-up: the port is open and set up.
    ASSERT_TRUE(run.waitForStatusLines(2));
    EXPECT_NE(portSettings(), found) << "the program did not set the port up";
  }
  if (!c.keys.empty()) run.type(c.keys);
  if (c.signal != 0) run.signal(c.signal);
  EXPECT_EQ(run.waitForExit(), c.status) << run.dump();
  EXPECT_EQ(portSettings(), found);
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, PortSettings,
    ::testing::Values(Ending{"QuitKey", {}, "Q", 0, ExitStatus::exited(0)},
                      Ending{"FatalError", {"--fault", "short-reply"}, "", 0, ExitStatus::exited(5)},
                      Ending{"Bye", {}, "FBYE\r", 0, ExitStatus::exited(0)},
                      Ending{"Sigterm", {}, "", SIGTERM, ExitStatus::signalled(SIGTERM)},
                      Ending{"Sigusr1", {}, "", SIGUSR1, ExitStatus::signalled(SIGUSR1)}),
    CaseName());

}  // namespace
}  // namespace e2e
