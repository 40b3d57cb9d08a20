// Runs the real fe5680a-sim executable and talks to it through its link, as
// the program would.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <pty.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/version.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kSimulator = FE5680A_SIM;
constexpr std::string_view kStatusTail = "LOCK=1 TEMP=40.0C VDC=15.0\r\n";

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SimProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/sim-process-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    link_ = (dir_ / "COM1").string();
  }

  void TearDown() override {
    for (int fd : fds_) ::close(fd);
    for (pid_t pid : running_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    fs::remove_all(dir_);
  }

  // Starts the simulator with `args`; its output goes to DIR/<tag>.out/.err,
  // or standard output to `outPath` when one is given.
  pid_t start(const std::vector<std::string>& args, const std::string& tag = "sim",
              const std::string& outPath = "") {
    std::vector<std::string> all{kSimulator};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = outPath.empty() ? (dir_ / (tag + ".out")).string() : outPath;
    const std::string err = (dir_ / (tag + ".err")).string();
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutFd_ >= 0) {
      posix_spawn_file_actions_adddup2(&actions, stdoutFd_, 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int fd : closed_) posix_spawn_file_actions_addclose(&actions, fd);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, kSimulator, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0) << kSimulator;
    if (rc == 0) running_.push_back(pid);
    return pid;
  }

  // Starts the simulator on DIR/COM1 and waits until the link is there.
  pid_t startReady(std::vector<std::string> args, const std::string& tag = "sim") {
    args.insert(args.begin(), {"--link", link_});
    const pid_t pid = start(args, tag);
    EXPECT_TRUE(waitForLink()) << "no link; stderr: " << slurp(dir_ / (tag + ".err"));
    return pid;
  }

  // The link counts once it leads to a pseudo-terminal (a stale one does not).
  bool waitForLink() {
    const Clock::time_point end = Clock::now() + 5s;
    while (Clock::now() < end) {
      std::error_code ec;
      const fs::path target = fs::read_symlink(link_, ec);
      if (!ec && target.string().starts_with("/dev/pts/")) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // The exit status, or -1 when it did not end within 5 s or died by a signal.
  int waitExit(pid_t pid) {
    const Clock::time_point end = Clock::now() + 5s;
    while (Clock::now() < end) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        std::erase(running_, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(5ms);
    }
    return -1;
  }

  // Opens the link as the program would open its serial port.
  int openPort() {
    const int fd = ::open(link_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << link_ << ": " << std::strerror(errno);
    if (fd < 0) return fd;
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    fds_.push_back(fd);
    return fd;
  }

  void closePort(int fd) {
    ::close(fd);
    std::erase(fds_, fd);
  }

  static void send(int fd, std::string_view bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads until `items` CR LF pairs have come, the line ends, or 5 s pass.
  static std::string readItems(int fd, int items) {
    std::string got;
    const Clock::time_point end = Clock::now() + 5s;
    int seen = 0;
    while (seen < items && Clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char c = 0;
      if (::read(fd, &c, 1) != 1) break;
      got += c;
      if (got.ends_with("\r\n")) ++seen;
    }
    return got;
  }

  fs::path dir_;
  std::string link_;
  std::vector<int> closed_;  // standard descriptors the next start() leaves closed
  int stdoutFd_ = -1;        // standard output for the next start(), if not a file
  std::vector<pid_t> running_;
  std::vector<int> fds_;
};

TEST_F(SimProcess, AnswersStatusThroughItsLinkAndLogsEveryLine) {
  const std::string log = (dir_ / "sim.log").string();
  const pid_t pid = startReady({"--log", log});
  EXPECT_EQ(slurp(dir_ / "sim.out"), fs::read_symlink(link_).string() + "\n");

  int port = openPort();
  send(port, "S\r");
  EXPECT_EQ(readItems(port, 2),
            "R=50255000.000000Hz F=32F0B146SN000001\r\n" + std::string(kStatusTail));
  send(port, "F=0000000A\x01\\x\r\n");
  EXPECT_EQ(readItems(port, 1), "OK\r\n");

  // The program may close its port and open it again: the simulator holds
  // the terminal open, so nothing is lost in between.
  closePort(port);
  port = openPort();
  send(port, "S\r");
  EXPECT_EQ(readItems(port, 2),
            "R=50255000.000000Hz F=0000000A\x01\\x     \r\n" + std::string(kStatusTail));

  EXPECT_EQ(slurp(log), "S\nF=0000000A\\x01\\\\x\nS\n");
  ::kill(pid, SIGTERM);
  EXPECT_EQ(waitExit(pid), 0);
}

TEST_F(SimProcess, PacedAndDelayedRepliesCarryTheSameBytes) {
  // Byte-at-a-time pacing both ways must neither lose nor reorder bytes.
  startReady({"--pace", "--delay-ms", "20", "--fault", "garbage", "--no-serial"});
  const int port = openPort();
  send(port, "F=0000ABCD\r\nS\r");
  EXPECT_EQ(readItems(port, 3), "#$%OK\r\n&*+R=50255000.000000Hz F=0000ABCD\r\n" +
                                    std::string(kStatusTail));
}

TEST_F(SimProcess, FloodSendsBytesWithoutALineEndUntilStopped) {
  const pid_t pid = startReady({"--fault", "flood"});
  const int port = openPort();
  send(port, "S\r");
  std::string got;
  const Clock::time_point end = Clock::now() + 5s;
  while (got.size() < 100000 && Clock::now() < end) {
    pollfd p{port, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(port, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  ASSERT_GE(got.size(), 100000u);
  EXPECT_EQ(got.find_first_not_of('X'), std::string::npos);
  // Still flooding, with nobody reading: a stop signal still ends it.
  closePort(port);
  ::kill(pid, SIGTERM);
  EXPECT_EQ(waitExit(pid), 0);
}

TEST_F(SimProcess, DribbleSendsEachCharacterAfterTheGap) {
  startReady({"--fault", "dribble=150"});
  const int port = openPort();
  const Clock::time_point sent = Clock::now();
  send(port, "S\r");
  std::string got;
  std::vector<Clock::duration> arrivals;
  while (got.size() < 4 && Clock::now() < sent + 5s) {
    pollfd p{port, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char c = 0;
    if (::read(port, &c, 1) != 1) break;
    got += c;
    arrivals.push_back(Clock::now() - sent);
  }
  EXPECT_EQ(got, "R=50");
  ASSERT_EQ(arrivals.size(), 4u);
  for (std::size_t i = 0; i < arrivals.size(); ++i) {
    EXPECT_GE(arrivals[i], (i + 1) * 150ms - 20ms) << "character " << i;
  }
}

TEST_F(SimProcess, EachStopSignalRemovesTheLinkAndExitsZero) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    const pid_t pid = startReady({});
    ::kill(pid, signal);
    EXPECT_EQ(waitExit(pid), 0) << "signal " << signal;
    EXPECT_FALSE(fs::exists(fs::symlink_status(link_))) << "signal " << signal;
  }
}

// Started with standard descriptors closed, the simulator must not let its
// terminal or log take their numbers: the terminal's path it prints would go
// to the program as if the device had sent it, or into the log.
TEST_F(SimProcess, ClosedStandardDescriptorsAreNotTakenByTheTerminalOrTheLog) {
  const std::string log = (dir_ / "sim.log").string();
  for (const std::vector<int>& closed : {std::vector<int>{1}, std::vector<int>{0, 1},
                                         std::vector<int>{0, 1, 2}}) {
    for (const bool logging : {false, true}) {
      const std::string shown = std::to_string(closed.size()) + " closed, log " +
                                (logging ? "on" : "off");
      fs::remove(log);
      closed_ = closed;
      std::vector<std::string> args;
      if (logging) args = {"--log", log};
      const pid_t pid = startReady(args);
      int port = openPort();
      send(port, "S\r");
      EXPECT_EQ(readItems(port, 2),
                "R=50255000.000000Hz F=32F0B146SN000001\r\n" + std::string(kStatusTail))
          << shown;
      if (logging) {
        EXPECT_EQ(slurp(log), "S\n") << shown;
      }
      closePort(port);
      ::kill(pid, SIGTERM);
      EXPECT_EQ(waitExit(pid), 0) << shown;
    }
  }
}

TEST_F(SimProcess, WhatEStoredComesBackAfterARestart) {
  const std::string eeprom = (dir_ / "eeprom").string();
  pid_t pid = startReady({"--eeprom", eeprom, "--word", "11111111"});
  int port = openPort();
  send(port, "F=22222222ABC\r");
  EXPECT_EQ(readItems(port, 1), "OK\r\n");
  send(port, "R=50255001\r");
  EXPECT_EQ(readItems(port, 1), "OK\r\n");
  send(port, "E\r");
  EXPECT_EQ(readItems(port, 1), "OK\r\n");
  send(port, "F=44444444\r");  // after "E": not stored
  EXPECT_EQ(readItems(port, 1), "OK\r\n");
  closePort(port);
  ::kill(pid, SIGTERM);
  ASSERT_EQ(waitExit(pid), 0);

  // The stored copy overrides the options of the new start.
  pid = startReady({"--eeprom", eeprom, "--word", "33333333", "--serial", "XYZ"});
  port = openPort();
  send(port, "S\r");
  EXPECT_EQ(readItems(port, 2),
            "R=50255001.000000Hz F=22222222ABC     \r\n" + std::string(kStatusTail));
}

TEST_F(SimProcess, HangupAfterDeliversTheLastReplyThenHangsUpAndLeaves) {
  const pid_t pid = startReady({"--fault", "hangup-after=1"});
  const int port = openPort();
  send(port, "S\r");
  EXPECT_EQ(readItems(port, 2),
            "R=50255000.000000Hz F=32F0B146SN000001\r\n" + std::string(kStatusTail));
  // The port then sees the hang-up: a read ends (0 or EIO) instead of waiting.
  pollfd p{port, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  EXPECT_TRUE(p.revents & (POLLHUP | POLLERR | POLLIN));
  char c = 0;
  EXPECT_LE(::read(port, &c, 1), 0);
  EXPECT_EQ(waitExit(pid), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
}

TEST_F(SimProcess, ReplacesAStaleLinkButNotOtherFiles) {
  fs::create_symlink("/nonexistent/ttyS9", link_);
  const pid_t pid = startReady({});
  ::kill(pid, SIGTERM);
  EXPECT_EQ(waitExit(pid), 0);

  std::ofstream(link_) << "not a link";
  const pid_t refused = start({"--link", link_}, "refused");
  EXPECT_EQ(waitExit(refused), 1);
  EXPECT_NE(slurp(dir_ / "refused.err").find("not a symbolic link"), std::string::npos);
  EXPECT_EQ(slurp(link_), "not a link");
}

TEST_F(SimProcess, BadCommandLineExitsTwoWithAMessageAndHelpExitsZero) {
  const pid_t bad = start({"--link", link_, "--fault", "loud"}, "bad");
  EXPECT_EQ(waitExit(bad), 2);
  EXPECT_NE(slurp(dir_ / "bad.err").find("unknown fault 'loud'"), std::string::npos);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));

  const pid_t help = start({"--help"}, "help");
  EXPECT_EQ(waitExit(help), 0);
  EXPECT_NE(slurp(dir_ / "help.out").find("--link PATH"), std::string::npos);
}

// --help and --version, long or short, need no link, open nothing and print
// on stdout only; output that cannot be written is a failure.
TEST_F(SimProcess, HelpAndVersionInBothFormsPrintOnlyTheirText) {
  const std::string version = std::string("fe5680a-sim (fe5680a) ") + sim::kVersion + "\n";
  ASSERT_NE(std::string_view(sim::kVersion), "");
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  };
  const std::vector<Case> table = {
      {{"--help"}, "Usage: fe5680a-sim --link PATH [options]\n"},
      {{"-h"}, "Usage: fe5680a-sim --link PATH [options]\n"},
      {{"--version"}, version},
      {{"-V"}, version},
      {{"--link", link_, "--version"}, version},
  };
  for (const Case& c : table) {
    const std::string shown = c.args.back();
    const pid_t pid = start(c.args, "info");
    EXPECT_EQ(waitExit(pid), 0) << shown;
    const std::string out = slurp(dir_ / "info.out");
    EXPECT_TRUE(out.starts_with(c.firstLine)) << shown << ": " << out;
    EXPECT_EQ(slurp(dir_ / "info.err"), "") << shown;
    EXPECT_FALSE(fs::exists(fs::symlink_status(link_))) << shown;
    if (c.firstLine == version) {
      EXPECT_NE(out.find("\nCopyright (c) "), std::string::npos) << out;
      EXPECT_NE(out.find("\nMIT License"), std::string::npos) << out;
    }

    const pid_t full = start(c.args, "full", "/dev/full");
    EXPECT_EQ(waitExit(full), 1) << shown << " into /dev/full";
    EXPECT_NE(slurp(dir_ / "full.err").find("write error"), std::string::npos) << shown;
  }
}

// A link already at the path is replaced only when it is of no use to anyone
// (dangling) or leads to a pseudo-terminal (another simulator's, say); a
// link to a real device or to anything else stays, and the simulator refuses
// to start rather than hide it.
TEST_F(SimProcess, ReplacesOnlyADanglingLinkOrOneToAPseudoTerminal) {
  int master = -1, slave = -1;
  char ptyName[256] = {};
  ASSERT_EQ(openpty(&master, &slave, ptyName, nullptr, nullptr), 0);
  fds_.push_back(master);
  fds_.push_back(slave);
  const fs::path regular = dir_ / "file";
  std::ofstream(regular) << "data";
  fs::create_directory(dir_ / "directory");
  struct Case {
    std::string target;
    bool replaced;
  };
  const std::vector<Case> table = {
      {"/nonexistent/ttyS9", true},
      {"missing-relative", true},
      {ptyName, true},
      {"/dev/null", false},
      {"/dev/zero", false},
      {regular.string(), false},
      {(dir_ / "directory").string(), false},
  };
  for (const Case& c : table) {
    fs::remove(link_);
    fs::create_symlink(c.target, link_);
    const pid_t pid = start({"--link", link_}, "case");
    if (c.replaced) {
      // Ready once the link leads to the simulator's terminal, a new one.
      bool replaced = false;
      for (const Clock::time_point end = Clock::now() + 5s; !replaced && Clock::now() < end;) {
        std::error_code ec;
        const std::string now = fs::read_symlink(link_, ec).string();
        replaced = !ec && now != c.target && now.starts_with("/dev/pts/");
        if (!replaced) std::this_thread::sleep_for(5ms);
      }
      EXPECT_TRUE(replaced) << c.target << ": " << slurp(dir_ / "case.err");
      ::kill(pid, SIGTERM);
      EXPECT_EQ(waitExit(pid), 0) << c.target;
      EXPECT_FALSE(fs::exists(fs::symlink_status(link_))) << c.target;
    } else {
      EXPECT_EQ(waitExit(pid), 1) << c.target;
      const std::string err = slurp(dir_ / "case.err");
      EXPECT_NE(err.find("not a pseudo-terminal"), std::string::npos) << c.target << ": " << err;
      EXPECT_NE(err.find(c.target), std::string::npos) << err;
      EXPECT_EQ(fs::read_symlink(link_).string(), c.target) << "the link was touched";
    }
  }
}

// At exit the link goes only while it still leads to the simulator's own
// terminal: one that someone pointed elsewhere meanwhile stays.
TEST_F(SimProcess, AtExitLeavesALinkThatIsNoLongerItsOwn) {
  const pid_t pid = startReady({});
  fs::remove(link_);
  fs::create_symlink("/dev/ttyS0", link_);
  ::kill(pid, SIGTERM);
  EXPECT_EQ(waitExit(pid), 0);
  EXPECT_EQ(fs::read_symlink(link_).string(), "/dev/ttyS0");
}

// --eeprom given a symbolic link stores into the file it leads to (created
// when missing), beside which the temporary file is made; the link stays.
TEST_F(SimProcess, EepromThroughASymbolicLinkWritesItsTarget) {
  fs::create_directory(dir_ / "store");
  const fs::path target = dir_ / "store" / "eeprom.txt";
  const fs::path link = dir_ / "eeprom";
  fs::create_symlink("store/eeprom.txt", link);  // relative to the link's directory
  // First the target is missing, then it holds what the first run stored.
  for (const std::string word : {"11111111", "22222222"}) {
    const pid_t pid = startReady({"--eeprom", link.string()});
    int port = openPort();
    send(port, "F=" + word + "\r");
    EXPECT_EQ(readItems(port, 1), "OK\r\n");
    send(port, "E\r");
    EXPECT_EQ(readItems(port, 1), "OK\r\n");
    closePort(port);
    ::kill(pid, SIGTERM);
    ASSERT_EQ(waitExit(pid), 0) << slurp(dir_ / "sim.err");
    ASSERT_TRUE(fs::is_symlink(link)) << "the link was replaced";
    EXPECT_EQ(fs::read_symlink(link).string(), "store/eeprom.txt");
    EXPECT_NE(slurp(target).find("word " + word), std::string::npos) << slurp(target);
    for (const auto& entry : fs::directory_iterator(dir_ / "store")) {
      EXPECT_EQ(entry.path(), target) << "left behind: " << entry.path();
    }
  }
}

// --background, as the documents use it: the starting command returns once
// the link is made and prints the PID of a simulator that goes on. The test
// is the subreaper of what it starts, so the detached simulator becomes its
// child again and its exit status can be had.
class SimBackground : public SimProcess {
 protected:
  void SetUp() override {
    SimProcess::SetUp();
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1UL, 0UL, 0UL, 0UL), 0);
  }
  void TearDown() override {
    // A test that failed half-way may leave a detached simulator: ours now.
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      std::istringstream fields(line.substr(line.rfind(')') + 1));
      std::string state;
      pid_t parent = 0;
      fields >> state >> parent;
      if (parent == ::getpid()) running_.push_back(std::stoi(name));
    }
    SimProcess::TearDown();
    ::prctl(PR_SET_CHILD_SUBREAPER, 0UL, 0UL, 0UL, 0UL);
  }

  // Runs `script` with /bin/sh, its output into DIR/sh.out and sh.err; the
  // exit status, or -1 after 5 s.
  int runShell(const std::string& script) {
    std::vector<std::string> argv{"/bin/sh", "-c", script};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (dir_ / "sh.out").string();
    const std::string err = (dir_ / "sh.err").string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t shell = -1;
    const int rc = posix_spawn(&shell, "/bin/sh", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0);
    if (rc != 0) return -1;
    running_.push_back(shell);
    return waitExit(shell);
  }

  // The PID a shell script printed, taken into running_; -1 if it is none.
  pid_t printedPid() {
    const std::string printed = slurp(dir_ / "sh.out");
    EXPECT_EQ(printed.find_first_not_of("0123456789"), printed.size() - 1) << printed;
    if (printed.size() < 2 || !printed.ends_with('\n')) return -1;
    const pid_t pid = std::stoi(printed);
    running_.push_back(pid);
    return pid;
  }

  std::string simCall(const std::string& options) const {
    std::string call = "'";
    call += kSimulator;
    call += "' --background --link '" + link_ + "' " + options;
    return call;
  }

  // No process of ours is left, the detached one included.
  static bool nothingLeftRunning() {
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
  }
};

TEST_F(SimBackground, ReturnsWithTheLinkReadyAndTheSimulatorsPid) {
  const std::string log = (dir_ / "sim.log").string();
  // Through a shell's $(...), which reads the output to its end: the
  // simulator must not hold it open.
  ASSERT_EQ(runShell("pid=$(" + simCall("--log '" + log + "'") + ") || exit 9; echo \"$pid\""), 0)
      << slurp(dir_ / "sh.err");
  const std::string err = (dir_ / "sh.err").string();

  // At once, with no wait: the link leads to a terminal that answers.
  std::error_code ec;
  EXPECT_TRUE(fs::read_symlink(link_, ec).string().starts_with("/dev/pts/")) << ec.message();
  const pid_t pid = printedPid();
  ASSERT_GT(pid, 0);
  const int port = openPort();
  send(port, "S\r");
  EXPECT_EQ(readItems(port, 2),
            "R=50255000.000000Hz F=32F0B146SN000001\r\n" + std::string(kStatusTail));
  EXPECT_EQ(slurp(log), "S\n");

  // The PID is the live simulator, in a session of its own.
  EXPECT_EQ(fs::canonical("/proc/" + std::to_string(pid) + "/exe"), fs::canonical(kSimulator));
  EXPECT_EQ(::getsid(pid), pid);
  EXPECT_EQ(slurp(err), "");

  closePort(port);
  ::kill(pid, SIGTERM);
  EXPECT_EQ(waitExit(pid), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
  EXPECT_TRUE(nothingLeftRunning());
}

// What stops the simulator before its link exists is the starting
// command's failure: its message and status, and no simulator left behind.
TEST_F(SimBackground, AFailureBeforeTheLinkIsTheStartingCommandsAndLeavesNothing) {
  std::ofstream(dir_ / "file") << "not a link";
  struct Case {
    std::vector<std::string> args;
    std::string message;
    std::string outPath;  // standard output, when not a file of the test's
  };
  const std::vector<Case> table = {
      {{"--link", (dir_ / "missing" / "COM1").string()}, "cannot make the link", ""},
      {{"--link", (dir_ / "file").string()}, "exists and is not a symbolic link", ""},
      {{"--link", link_, "--log", (dir_ / "missing" / "log").string()}, "No such file", ""},
      {{"--link", link_, "--eeprom", (dir_ / "file").string()}, "not an EEPROM file", ""},
      // The PID cannot be told: the simulator is stopped again.
      {{"--link", link_}, "write error", "/dev/full"},
  };
  for (const Case& c : table) {
    std::vector<std::string> args{"--background"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const pid_t pid = start(args, "bg", c.outPath);
    EXPECT_EQ(waitExit(pid), 1) << c.message;
    EXPECT_NE(slurp(dir_ / "bg.err").find(c.message), std::string::npos)
        << c.message << ": " << slurp(dir_ / "bg.err");
    if (c.outPath.empty()) {
      EXPECT_EQ(slurp(dir_ / "bg.out"), "") << c.message;
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(link_))) << c.message;
    EXPECT_TRUE(nothingLeftRunning()) << c.message;
    EXPECT_EQ(slurp(dir_ / "file"), "not a link");
  }
}

// Standard error stays the caller's for what the simulator says later, when
// it is a file (or a terminal); a pipe's reader would wait for its end, as
// a $(...) that takes standard error too does, so a pipe is let go.
TEST_F(SimBackground, StandardErrorStaysForLaterMessagesUnlessItIsAPipe) {
  fs::create_directory(dir_ / "store");
  const std::string eeprom = (dir_ / "store" / "eeprom").string();
  ASSERT_EQ(runShell(simCall("--eeprom '" + eeprom + "'")), 0) << slurp(dir_ / "sh.err");
  pid_t pid = printedPid();
  ASSERT_GT(pid, 0);
  // A store that fails is told on standard error, after the start.
  fs::remove_all(dir_ / "store");
  int port = openPort();
  send(port, "E\r");
  EXPECT_EQ(readItems(port, 1), "?\r\n");
  closePort(port);
  ::kill(pid, SIGTERM);
  EXPECT_EQ(waitExit(pid), 0);
  EXPECT_NE(slurp(dir_ / "sh.err").find("fe5680a-sim: " + eeprom), std::string::npos)
      << slurp(dir_ / "sh.err");

  // Both streams into the $(...): it ends, with the PID alone.
  ASSERT_EQ(runShell("pid=$(" + simCall("2>&1") + ") || exit 9; echo \"$pid\""), 0)
      << slurp(dir_ / "sh.err");
  pid = printedPid();
  ASSERT_GT(pid, 0);
  port = openPort();
  send(port, "S\r");
  EXPECT_EQ(readItems(port, 2),
            "R=50255000.000000Hz F=32F0B146SN000001\r\n" + std::string(kStatusTail));
  closePort(port);
  ::kill(pid, SIGTERM);
  EXPECT_EQ(waitExit(pid), 0);
  EXPECT_TRUE(nothingLeftRunning());
}

// Standard output whose reader has gone: the PID cannot be told, so the
// simulator is stopped again rather than left running unknown.
TEST_F(SimBackground, APidNobodyCanReadStopsTheSimulator) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::close(pipeFds[0]);
  stdoutFd_ = pipeFds[1];
  const pid_t pid = start({"--background", "--link", link_}, "gone");
  ::close(pipeFds[1]);
  EXPECT_EQ(waitExit(pid), 1);
  EXPECT_NE(slurp(dir_ / "gone.err").find("write error"), std::string::npos)
      << slurp(dir_ / "gone.err");
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
  EXPECT_TRUE(nothingLeftRunning());
}

// With standard output closed the PID would go nowhere, and nobody could
// stop the simulator by it: a usage error, before anything starts. Through
// a shell's >&- too, as a user writes it.
TEST_F(SimBackground, ClosedStandardOutputIsAUsageErrorAndStartsNothing) {
  closed_ = {1};
  const pid_t pid = start({"--background", "--link", link_}, "closed");
  EXPECT_EQ(waitExit(pid), 2);
  EXPECT_NE(slurp(dir_ / "closed.err").find("--background needs standard output"),
            std::string::npos)
      << slurp(dir_ / "closed.err");
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
  EXPECT_TRUE(nothingLeftRunning());

  EXPECT_EQ(runShell(simCall(">&-")), 2) << slurp(dir_ / "sh.err");
  EXPECT_NE(slurp(dir_ / "sh.err").find("--background needs standard output"), std::string::npos)
      << slurp(dir_ / "sh.err");
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
  EXPECT_TRUE(nothingLeftRunning());

  // Without --background a closed standard output is only filled.
  closed_ = {1};
  startReady({}, "foreground");
  EXPECT_TRUE(fs::exists(fs::symlink_status(link_)));
}

// A bad command line is found before anything starts, as without it.
TEST_F(SimBackground, ABadCommandLineExitsTwoBeforeAnythingStarts) {
  const pid_t pid = start({"--background", "--link", link_, "--delay-ms", "ten"}, "bad");
  EXPECT_EQ(waitExit(pid), 2);
  EXPECT_NE(slurp(dir_ / "bad.err").find("--delay-ms"), std::string::npos);
  EXPECT_EQ(slurp(dir_ / "bad.out"), "");
  EXPECT_TRUE(nothingLeftRunning());
}

}  // namespace
