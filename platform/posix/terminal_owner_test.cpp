#include "platform/posix/terminal_owner.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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
