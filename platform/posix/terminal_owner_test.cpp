#include "platform/posix/terminal_owner.h"
#include "platform/posix/test_pty.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::HoldingChild;

TEST(ConsoleDevices, AreKnownByTheirNumbers) {
  struct Case {
    const char* name;
    DeviceNumber device;
    bool console;
  };
  const Case cases[] = {
      {"/dev/tty0", {4, 0}, true},     {"/dev/tty1", {4, 1}, true},
      {"/dev/tty63", {4, 63}, true},   {"/dev/ttyS0", {4, 64}, false},
      {"/dev/ttyS3", {4, 67}, false},  {"/dev/tty", {5, 0}, true},
      {"/dev/console", {5, 1}, true},  {"/dev/ptmx", {5, 2}, false},
      {"/dev/pts/0", {136, 0}, false}, {"/dev/ttyUSB0", {188, 0}, false},
      {"/dev/ttyACM0", {166, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isConsoleOrVirtualTerminal(c.device), c.console) << c.name;
}

/// tty_nr as the kernel writes it: minor in bits 0-7 and 20-31, major in 8-19.
unsigned long ttyNr(unsigned major, unsigned minor) {
  return (minor & 0xffu) | (major << 8) | (static_cast<unsigned long>(minor & 0xfff00u) << 12);
}

class ProcessTable : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fe5680a-proc-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  void process(const std::string& name, const std::string& stat) const {
    fs::create_directory(dir_ / name);
    std::ofstream(dir_ / name / "stat") << stat;
  }
  std::string stat(long pid, const std::string& command, long session, unsigned long tty) const {
    return std::to_string(pid) + " (" + command + ") S 1 " + std::to_string(pid) + " " +
           std::to_string(session) + " " + std::to_string(tty) + " 0 4194560 0 0\n";
  }
  fs::path dir_;
};

// The stat files' tty_nr, the command names that hold blanks and
// parentheses, the session leader before the other processes; a file that
// cannot be read is skipped.
TEST_F(ProcessTable, FindsTheProcessThatHasTheTerminal) {
  process("100", stat(100, "bash", 100, ttyNr(136, 0)));
  process("101", stat(101, "vi) S 1 2 3 (x", 100, ttyNr(136, 0)));
  process("200", stat(200, "a (b) c", 190, ttyNr(136, 5)));
  process("300", stat(300, "getty", 300, ttyNr(4, 64)));
  process("400", stat(400, "big", 400, ttyNr(136, 300)));
  process("500", stat(500, "daemon", 500, 0));
  process("600", "garbage");
  // A stat file that fails to read, as that of a process that just ended.
  fs::create_directories(dir_ / "700" / "stat");
  process("self", stat(1, "not a process directory", 1, ttyNr(136, 9)));
  struct Case {
    DeviceNumber device;
    std::optional<long> pid;
    std::string command;
  };
  const Case cases[] = {
      {{136, 0}, 100, "bash"},     {{136, 5}, 200, "a (b) c"}, {{4, 64}, 300, "getty"},
      {{136, 300}, 400, "big"},    {{136, 44}, std::nullopt, ""}, {{136, 9}, std::nullopt, ""},
      {{0, 0}, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const std::optional<TerminalOwner> owner = controllingProcessOf(c.device, dir_.string());
    ASSERT_EQ(owner.has_value(), c.pid.has_value()) << c.device.major << ":" << c.device.minor;
    if (owner) {
      EXPECT_EQ(owner->pid, *c.pid);
      EXPECT_EQ(owner->command, c.command);
    }
  }
  EXPECT_FALSE(controllingProcessOf({136, 0}, (dir_ / "missing").string()));
}

// Who has the device open, from each process's fd/ (the device number the
// descriptor leads to) and, for a pseudo-terminal master, its fdinfo: a
// process that holds the master of the same pseudo-terminal is the other
// end of the line, one that holds another's is not; a process whose fd/
// cannot be read is one the table cannot tell about.
TEST_F(ProcessTable, FindsWhoHasTheDeviceOpenExceptTheOtherEndOfTheLine) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  struct stat st {};
  ASSERT_EQ(::fstat(slave, &st), 0);
  const DeviceNumber device{major(st.st_rdev), minor(st.st_rdev)};
  const std::optional<unsigned long> number = ptyNumberOf(device);
  ASSERT_TRUE(number);
  EXPECT_EQ("/dev/pts/" + std::to_string(*number), name);
  const auto fd = [&](const std::string& pid, int n, const std::string& target, const std::string& info = {}) {
    fs::create_directories(dir_ / pid / "fd");
    fs::create_directories(dir_ / pid / "fdinfo");
    fs::create_symlink(target, dir_ / pid / "fd" / std::to_string(n));
    std::ofstream(dir_ / pid / "fdinfo" / std::to_string(n)) << "pos:\t0\nflags:\t02\n" << info;
  };
  const std::string other = "tty-index:\t" + std::to_string(*number + 1) + "\n";
  const std::string same = "tty-index:\t" + std::to_string(*number) + "\n";
  process("100", stat(100, "minicom", 100, 0));
  fd("100", 0, "/dev/null");
  fd("100", 3, name);
  process("200", stat(200, "fe5680a-sim", 200, 0));
  fd("200", 3, "/dev/ptmx", same);
  fd("200", 4, name);
  process("300", stat(300, "screen", 300, 0));
  fd("300", 5, "/dev/ptmx", other);
  fd("300", 7, name);
  process("400", stat(400, "cat", 400, 0));
  fd("400", 1, "/dev/null");
  process("500", stat(500, "another user's", 500, 0));  // no fd/ to read
  process("600", stat(600, "socat", 600, 0));
  fd("600", 9, "/dev/ptmx", same);  // the master alone
  const TerminalUsers users = findTerminalUsers(device, dir_.string());
  std::vector<std::pair<long, std::string>> openers;
  for (const TerminalOwner& o : users.openers) openers.emplace_back(o.pid, o.command);
  std::sort(openers.begin(), openers.end());
  EXPECT_EQ(openers, (std::vector<std::pair<long, std::string>>{{100, "minicom"}, {300, "screen"}}));
  EXPECT_EQ(users.opens(100), true);
  EXPECT_EQ(users.opens(200), false) << "the other end of the line is no user of it";
  EXPECT_EQ(users.opens(400), false);
  EXPECT_EQ(users.opens(600), false);
  EXPECT_EQ(users.opens(500), std::nullopt);
  EXPECT_EQ(users.opens(999), std::nullopt);
  EXPECT_EQ(processName(300, dir_.string()), "screen");
  EXPECT_EQ(processName(999, dir_.string()), "");
  ::close(master);
  ::close(slave);
}

TEST(PtyNumber, IsTheSlavesNumber) {
  EXPECT_EQ(ptyNumberOf({136, 0}), 0ul);
  EXPECT_EQ(ptyNumberOf({136, 300}), 300ul);
  EXPECT_EQ(ptyNumberOf({137, 4}), 260ul);
  EXPECT_EQ(ptyNumberOf({4, 64}), std::nullopt);
  EXPECT_EQ(ptyNumberOf({5, 2}), std::nullopt);
  EXPECT_EQ(ptyNumberOf({188, 0}), std::nullopt);
}

// On the real process table: a child with the pseudo-terminal open is an
// opener; one that made a pseudo-terminal of its own and holds both its
// sides, as a simulator does, is not one of that terminal's, and neither is
// this process, which holds both sides of its own.
TEST(TerminalUsers, AreFoundInTheRealProcessTable) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  struct stat st {};
  ASSERT_EQ(::fstat(slave, &st), 0);
  const DeviceNumber device{major(st.st_rdev), minor(st.st_rdev)};
  EXPECT_TRUE(findTerminalUsers(device).openers.empty());
  // This process holds both sides: the other end of the line.
  EXPECT_EQ(findTerminalUsers(device).opens(::getpid()), false);
  {
    // Without the master it inherited, which would make it the other end.
    HoldingChild opener([&] { return ::close(master) == 0 && ::open(name, O_RDWR | O_NOCTTY) >= 0; });
    ASSERT_TRUE(opener.ready());
    const TerminalUsers users = findTerminalUsers(device);
    ASSERT_EQ(users.openers.size(), 1u);
    EXPECT_EQ(users.openers[0].pid, opener.pid());
    EXPECT_EQ(users.opens(opener.pid()), true);
  }
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  HoldingChild simulator([&] {
    int m = -1, s = -1;
    char own[256] = {};
    if (::openpty(&m, &s, own, nullptr, nullptr) != 0) return false;
    const std::size_t length = std::strlen(own);
    return ::write(pipeEnds[1], own, length) == static_cast<ssize_t>(length);
  });
  ASSERT_TRUE(simulator.ready());
  char own[256] = {};
  ASSERT_GT(::read(pipeEnds[0], own, sizeof own - 1), 0);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  ASSERT_EQ(::stat(own, &st), 0);
  const TerminalUsers users = findTerminalUsers({major(st.st_rdev), minor(st.st_rdev)});
  EXPECT_TRUE(users.openers.empty()) << users.openers.front().pid;
  EXPECT_EQ(users.opens(simulator.pid()), false);
  ::close(master);
  ::close(slave);
}

// On the real process table: a child in a session of its own with a
// pseudo-terminal as its controlling terminal is found by that terminal; a
// pseudo-terminal nobody has is nobody's.
TEST(ControllingProcess, IsFoundForAChildSession) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct stat st {};
  ASSERT_EQ(::fstat(slave, &st), 0);
  const DeviceNumber device{major(st.st_rdev), minor(st.st_rdev)};
  EXPECT_FALSE(controllingProcessOf(device));

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setsid();
    const bool taken = ::ioctl(slave, TIOCSCTTY, 0) == 0;
    const char answer = taken ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    ::pause();
    ::_exit(0);
  }
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'y');
  const std::optional<TerminalOwner> owner = controllingProcessOf(device);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  ::close(master);
  ::close(slave);
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->pid, child);
}

}  // namespace
}  // namespace platform
