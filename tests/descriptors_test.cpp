// The program started with some of its standard descriptors closed, or with
// its screen going away under it: files and the port it opens must never
// stand in for the keyboard or the screen, and a lost screen ends the run
// the normal way.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

struct Closed {
  const char* name;
  std::vector<int> descriptors;
  friend void PrintTo(const Closed& c, std::ostream* out) { *out << c.name; }
};

class ClosedDescriptors : public EndToEnd, public ::testing::WithParamInterface<Closed> {};

// The configuration file's bytes past the first block would be keys if the
// file became descriptor 0: B, four steps up and E. The port would become
// descriptor 1 when that is closed too, and get the title screen.
TEST_P(ClosedDescriptors, AreNeitherKeyboardNorScreen) {
  std::string config(kDefaultConfig);
  config.resize(4096, ' ');
  config += "B]]]]E";
  writeConfig(config);
  ASSERT_TRUE(startSimulator());
  ProgramOptions options;
  const std::vector<int> closed = GetParam().descriptors;
  options.in_child = [closed] {
    for (int fd : closed) ::close(fd);
  };
  Program& run = startProgram(options);
  // A closed keyboard reads as an ended input: the start-up, then the end.
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.dump();
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=32F0B146SN000001", "S"}));
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
}

INSTANTIATE_TEST_SUITE_P(E2e, ClosedDescriptors,
                         ::testing::Values(Closed{"Stdin", {0}}, Closed{"StdinAndStdout", {0, 1}},
                                           Closed{"All", {0, 1, 2}}),
                         CaseName());

// The screen a pipe, as in "fe5680a | head -1", with the keyboard still the
// terminal: the reader goes away while the program runs.
class ScreenGone : public EndToEnd {
 protected:
  void TearDown() override {
    if (reader_ >= 0) ::close(reader_);
    EndToEnd::TearDown();
  }

  /// Starts the program with its output into a pipe and waits until
  /// `text` has come out of it.
  bool startInto(std::string_view text) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    reader_ = fds[0];
    ProgramOptions options;
    const int writer = fds[1];
    options.in_child = [writer] { ::dup2(writer, 1); };
    startProgram(options);
    ::close(writer);
    return readUntil(text);
  }

  bool readUntil(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (screen_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) {
        const std::size_t from = screen_.size() > 400 ? screen_.size() - 400 : 0;
        ADD_FAILURE() << "\"" << visible(text) << "\" never came; the last bytes: \""
                      << visible(screen_.substr(from)) << "\"";
        return false;
      }
      pollfd p{reader_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(reader_, buffer, sizeof buffer);
      if (n > 0) screen_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  void closeReader() {
    ::close(reader_);
    reader_ = -1;
  }

  int reader_ = -1;
  std::string screen_;  ///< what came out of the pipe
};

// The status a shell reports for a program that SIGPIPE ended, so that a
// pipeline sees what it always saw; but the terminal is given back and the
// port closed the normal way.
constexpr int kScreenGoneStatus = 141;

// The step's reply is slow, so the program writes the screen while it waits
// and finds it gone; the status query that would follow is never sent.
TEST_F(ScreenGone, BetweenTwoCommandsOfAKeyEndsTheRunAndSendsNothingMore) {
  writeConfig();
  ASSERT_TRUE(startSimulator({"--delay-ms", "50"}));
  // The second status line is out: the program waits for a key.
  ASSERT_TRUE(startInto("32F0B146 hex\r\n\x1b[2G R=50255000.000000Hz F=32F0B146SN000001"
                        "        10000000.004566 Hz 32F0B146 hex\r\n"));
  ASSERT_NE(program_->termiosNow(), program_->termiosBefore()) << "the keyboard is not raw";
  closeReader();
  program_->type("]");
  EXPECT_EQ(program_->waitForExit(), ExitStatus::exited(kScreenGoneStatus));
  EXPECT_EQ(program_->termiosAfter(), program_->termiosBefore());
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{"F=32F0B147SN000001"});
}

// A screen that is gone before the program starts (here a full disk): the
// title screen's write finds it out, and the device hears nothing, not even
// the start-up frequency.
TEST_F(ScreenGone, BeforeTheStartUpSendsNothing) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  const std::string program = programPath();
  CommandResult result =
      runCommand({"-c", "'" + program + "' <<<SQ >/dev/full; echo \"status $?\""}, 10s, "/bin/bash");
  EXPECT_EQ(result.status, ExitStatus::exited(0));
  EXPECT_EQ(result.out, "status 141\n");  // kScreenGoneStatus
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(simLog(), std::vector<std::string>{});
}

// A line that prints for ever: the lost screen ends it and the entry.
TEST_F(ScreenGone, DuringARunawayLoopThatPrintsEndsTheRun) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  ASSERT_TRUE(startInto(helpLines().back()));
  ASSERT_TRUE(program_->waitUntil([&] { return simLog().size() == 3; }, 5s, "the start-up"));
  program_->type("F");
  ASSERT_TRUE(readUntil("Decimal Output Frequency "));
  program_->type("BEGIN 1 . 1 UNTIL\r");
  ASSERT_TRUE(readUntil(" 1 \r\n 1 \r\n 1 \r\n"));
  closeReader();
  EXPECT_EQ(program_->waitForExit(), ExitStatus::exited(kScreenGoneStatus));
  EXPECT_EQ(program_->termiosAfter(), program_->termiosBefore());
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{});
}

}  // namespace
}  // namespace e2e
