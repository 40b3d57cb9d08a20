#include "platform/serial_port.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/posix/posix_serial_port.h"
#include "platform/posix/test_pty.h"
#include "platform/serial_port_test_support.h"
#include "platform/posix/terminal_owner.h"
#include "platform/posix/uucp_lock.h"

namespace platform {
namespace {

using std::chrono::milliseconds;
using testing::HoldingChild;
using testing::Pty;
using testing::readFor;
using testing::sameSettings;
using testing::settingsOf;
using testing::writeAll;

/// A lock directory of these tests' own, removed at the end: no test writes
/// into the system's.
class TestLocks {
 public:
  TestLocks() {
    char pattern[] = "/tmp/fe5680a-port-locks-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~TestLocks() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
const TestLocks gLocks;

/// openSerialPort with the tests' lock directory.
OpenResult openPort(const std::string& path) { return openPosixSerialPort(path, {gLocks.path()}); }

/// A fresh directory that is the current directory while the object lives.
class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) {
    char pattern[] = "/tmp/fe5680a-platform-XXXXXX";
    path_ = ::mkdtemp(pattern);
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

TEST(SerialPortPath, MapsComNamesToDevicesOrLinksInTheCurrentDirectory) {
  ScratchDirectory dir;
  std::ofstream("COM3").put('x');
  std::filesystem::create_symlink("/nonexistent/ttyUSB9", "COM2");

  struct Case {
    const char* name;
    std::optional<std::string> path;
  };
  const std::vector<Case> table = {
      {"COM1", "/dev/ttyS0"},  {"com1", "/dev/ttyS0"}, {"CoM4", "/dev/ttyS3"},
      {"COM3", "./COM3"},      {"com3", "./COM3"},     {"COM2", "./COM2"},  // dangling link: present
      {"COM5", "/dev/ttyS4"},  {"COM12", "/dev/ttyS11"}, {"com200", "/dev/ttyS199"},
      {"COM256", "/dev/ttyS255"}, {"COM0", std::nullopt}, {"COM257", std::nullopt},
      {"LPT1", std::nullopt},  {"COM", std::nullopt},  {"COM1 ", std::nullopt},
      {"COM1X", std::nullopt}, {"CON1", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : table) EXPECT_EQ(serialPortPath(c.name), c.path) << c.name;
}

TEST(SerialPort, RefusesWhatIsNotASerialPortBeforeWriting) {
  ScratchDirectory dir;
  std::ofstream("plain.txt") << "keep";
  std::filesystem::create_directory("subdir");
  struct Case {
    std::string path;
    std::string reason;
    OpenFailure failure;
  };
  const std::vector<Case> table = {
      {"plain.txt", "plain.txt: not a serial port (not a terminal)", OpenFailure::NotAPort},
      {"/dev/null", "/dev/null: not a serial port (not a terminal)", OpenFailure::NotAPort},
      {"missing", "missing: No such file or directory", OpenFailure::NotFound},
      {"subdir", "subdir: Is a directory", OpenFailure::NotAPort},
  };
  for (const Case& c : table) {
    const OpenResult r = openPort(c.path);
    EXPECT_EQ(r.port, nullptr) << c.path;
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.failure, c.failure) << c.path;
  }
  std::ifstream kept("plain.txt");
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "keep");
}

TEST(SerialPort, OpensThroughALinkInTheCurrentDirectory) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ScratchDirectory dir;
  std::filesystem::create_symlink(pty.slavePath, "COM1");
  std::filesystem::create_symlink("/nonexistent/ttyUSB9", "COM2");

  const auto path = serialPortPath("com1");
  ASSERT_EQ(path, "./COM1");
  OpenResult r = openPort(*path);
  ASSERT_NE(r.port, nullptr) << r.reason;
  EXPECT_TRUE(r.port->write("S\r").ok);
  EXPECT_EQ(readFor(pty.master, 2), "S\r");

  EXPECT_EQ(openPort(*serialPortPath("COM2")).reason, "./COM2: No such file or directory");
}

TEST(SerialPort, SecondOpenIsRefusedWhileTheFirstHoldsThePort) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  OpenResult first = openPort(pty.slavePath);
  ASSERT_NE(first.port, nullptr) << first.reason;

  const OpenResult second = openPort(pty.slavePath);
  EXPECT_EQ(second.port, nullptr);
  EXPECT_EQ(second.reason, pty.slavePath + ": in use by another program");
  EXPECT_EQ(second.failure, OpenFailure::InUse);

  first.port->close();
  const OpenResult third = openPort(pty.slavePath);
  EXPECT_NE(third.port, nullptr) << third.reason;
}

TEST(SerialPort, SetsRaw9600EightNoneOneWithoutFlowControl) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  OpenResult r = openPort(pty.slavePath);
  ASSERT_NE(r.port, nullptr) << r.reason;
  termios t{};
  ASSERT_EQ(::tcgetattr(pty.slave, &t), 0);
  EXPECT_EQ(::cfgetispeed(&t), B9600);
  EXPECT_EQ(::cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST(SerialPort, BytesPassUnchangedBothWays) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  OpenResult r = openPort(pty.slavePath);
  ASSERT_NE(r.port, nullptr) << r.reason;
  // CR, LF, XON, XOFF, Ctrl-C, DEL, NUL and a high byte are data here.
  const std::string special("\r\n\x11\x13\x03\x7f\0\xff,", 9);

  const WriteResult w = r.port->write(special);
  EXPECT_TRUE(w.ok) << w.reason;
  EXPECT_EQ(readFor(pty.master, special.size()), special);

  ASSERT_TRUE(writeAll(pty.master, special));
  EXPECT_EQ(readBytes(*r.port, special.size()), special);
  EXPECT_EQ(r.port->readByte(milliseconds(0)).kind, ReadResult::Kind::TimedOut);
}

TEST(SerialPort, LargeTransfersBothWays) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  OpenResult r = openPort(pty.slavePath);
  ASSERT_NE(r.port, nullptr) << r.reason;
  std::string data;
  for (int i = 0; i < 50000; ++i) data.push_back(static_cast<char>('A' + i % 26));

  // Far more than the line holds: the writer must wait for room.
  std::string received;
  std::thread reader([&] { received = readFor(pty.master, data.size(), milliseconds(2000)); });
  const WriteResult w = r.port->write(data);
  reader.join();
  EXPECT_TRUE(w.ok) << w.reason;
  EXPECT_EQ(received, data);

  std::thread writer([&] { writeAll(pty.master, data); });
  const std::string got = readBytes(*r.port, data.size());
  writer.join();
  EXPECT_EQ(got, data);
}

TEST(SerialPort, ReadByteWaitsForTheTimeout) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  OpenResult r = openPort(pty.slavePath);
  ASSERT_NE(r.port, nullptr) << r.reason;

  EXPECT_EQ(r.port->readByte(milliseconds(0)).kind, ReadResult::Kind::TimedOut);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(r.port->readByte(milliseconds(30)).kind, ReadResult::Kind::TimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(30));

  // A byte that arrives while waiting ends the wait.
  std::thread late([&] {
    std::this_thread::sleep_for(milliseconds(20));
    writeAll(pty.master, "x");
  });
  const ReadResult byte = r.port->readByte(milliseconds(5000));
  late.join();
  EXPECT_EQ(byte.kind, ReadResult::Kind::Byte);
  EXPECT_EQ(byte.byte, 'x');
}

TEST(SerialPort, HangUpFailsReadsAndWrites) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  OpenResult r = openPort(pty.slavePath);
  ASSERT_NE(r.port, nullptr) << r.reason;
  testing::closeFd(pty.slave);  // only the port holds the line now
  testing::closeFd(pty.master);

  const ReadResult read = r.port->readByte(milliseconds(1000));
  EXPECT_EQ(read.kind, ReadResult::Kind::Failed);
  EXPECT_EQ(read.reason, "hang-up");
  const WriteResult write = r.port->write("S\r");
  EXPECT_FALSE(write.ok);
  EXPECT_EQ(write.reason, "hang-up");
}

TEST(SerialPort, CloseIsSafeTwiceAndEndsTheChannel) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  OpenResult r = openPort(pty.slavePath);
  ASSERT_NE(r.port, nullptr) << r.reason;
  r.port->close();
  r.port->close();
  EXPECT_EQ(r.port->readByte(milliseconds(0)).kind, ReadResult::Kind::Failed);
  EXPECT_FALSE(r.port->write("x").ok);
}

// The program's own terminal is never taken for the port: the terminal of
// its standard descriptors or its controlling terminal, however it is named
// (a stale link to a reused /dev/pts number, /dev/tty). Each case runs in a
// child that is a session of its own; its exit status says what happened.
TEST(SerialPort, RefusesTheProgramsOwnTerminal) {
  struct Case {
    const char* name;
    bool controlling;   ///< the pty becomes the child's controlling terminal
    int standardFd;     ///< -1, or the standard descriptor that is the pty
    bool throughDevTty;  ///< open "/dev/tty" instead of the pty's name
  };
  const std::vector<Case> table = {
      {"standard input", false, 0, false},
      {"standard output", false, 1, false},
      {"standard error", false, 2, false},
      {"controlling terminal", true, -1, false},
      {"controlling terminal as /dev/tty", true, -1, true},
  };
  constexpr int kRefused = 10, kOpened = 11, kOtherReason = 12, kSetUpFailed = 13;
  for (const Case& c : table) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const termios before = settingsOf(pty.slave);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setsid() < 0) ::_exit(kSetUpFailed);
      const int null = ::open("/dev/null", O_RDWR);
      for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
      if (c.controlling && ::ioctl(pty.slave, TIOCSCTTY, 0) != 0) ::_exit(kSetUpFailed);
      if (c.standardFd >= 0) ::dup2(pty.slave, c.standardFd);
      const int slave = pty.slave;
      pty.slave = -1;
      ::close(slave);  // only the standard descriptor or the session holds it now
      const OpenResult opened = openPort(c.throughDevTty ? "/dev/tty" : pty.slavePath);
      if (opened.port) ::_exit(kOpened);
      if (opened.reason.find("the program's own terminal") == std::string::npos ||
          opened.failure != OpenFailure::NotAPort) {
        ::_exit(kOtherReason);
      }
      ::_exit(kRefused);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), kRefused) << c.name;
    EXPECT_TRUE(sameSettings(settingsOf(pty.slave), before)) << c.name;
  }
}

// What waits in the port when it is opened (a reply to an earlier run's
// command) is discarded; what comes after is kept.
TEST(SerialPort, StartsWithNothingLeftFromBefore) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(writeAll(pty.master, "R=50255000.000000Hz F=32F0B146SN000001\r\n"));
  int queued = 0;
  for (int i = 0; i < 500 && queued == 0; ++i) {
    ::ioctl(pty.slave, TIOCINQ, &queued);
    if (queued == 0) std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_GT(queued, 0) << "the left-over bytes never arrived";
  OpenResult r = openPort(pty.slavePath);
  ASSERT_NE(r.port, nullptr) << r.reason;
  EXPECT_EQ(r.port->readByte(milliseconds(50)).kind, ReadResult::Kind::TimedOut);
  ASSERT_TRUE(writeAll(pty.master, "OK\r"));
  EXPECT_EQ(readBytes(*r.port, 3), "OK\r");
}

// The lock file that minicom and its kind honour is there while the port is
// open and gone once it is closed.
TEST(SerialPort, HoldsAUucpLockFileWhileOpen) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ScratchDirectory dir;
  const std::string lockFile = (dir.path() / lockFileName(pty.slavePath)).string();
  {
    std::ofstream(lockFile) << std::to_string(::getppid()) << "\n";
  }
  const OpenResult refused = openPosixSerialPort(pty.slavePath, {dir.path().string()});
  EXPECT_EQ(refused.port, nullptr);
  EXPECT_EQ(refused.reason, pty.slavePath + ": locked by process " + std::to_string(::getppid()) +
                                " (" + lockFile + ")");
  EXPECT_EQ(refused.failure, OpenFailure::InUse);
  std::filesystem::remove(lockFile);

  OpenResult opened = openPosixSerialPort(pty.slavePath, {dir.path().string()});
  ASSERT_NE(opened.port, nullptr) << opened.reason;
  EXPECT_TRUE(std::filesystem::exists(lockFile));
  opened.port->close();
  EXPECT_FALSE(std::filesystem::exists(lockFile));
}

/// A child that has `path` open (and nothing else of the pseudo-terminal:
/// not its master), until it is killed; `exclusive`: it sets TIOCEXCL.
struct PortHolderChild : HoldingChild {
  PortHolderChild(const std::string& path, int inheritedMaster, bool exclusive = false)
      : HoldingChild([&] {
          ::close(inheritedMaster);
          const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
          return fd >= 0 && (!exclusive || ::ioctl(fd, TIOCEXCL) == 0);
        }) {}
};

// A program that has the port open without any lock (no flock, no lock
// file) keeps us off it: refused naming its PID and name, and its
// exclusive mode, where it set one, stays. The other end of the line (this
// test, which holds the master) does not count.
TEST(SerialPort, APortAnotherProcessHasOpenIsRefused) {
  for (const bool exclusive : {false, true}) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PortHolderChild holder(pty.slavePath, pty.master, exclusive);
    ASSERT_TRUE(holder.ready());
    const termios before = settingsOf(pty.slave);
    const OpenResult refused = openPort(pty.slavePath);
    EXPECT_EQ(refused.port, nullptr);
    EXPECT_EQ(refused.reason, pty.slavePath + ": in use by another program: process " +
                                  std::to_string(holder.pid()) + " (" + processName(holder.pid()) + ")");
    EXPECT_EQ(refused.holder.pid, holder.pid());
    EXPECT_EQ(refused.holder.program, processName(holder.pid()));
    EXPECT_EQ(refused.holder.lockFile, "");
    EXPECT_EQ(refused.failure, OpenFailure::InUse);
    EXPECT_TRUE(sameSettings(settingsOf(pty.slave), before));
    int stillExclusive = -1;
    ASSERT_EQ(::ioctl(pty.slave, TIOCGEXCL, &stillExclusive), 0);
    EXPECT_EQ(stillExclusive != 0, exclusive);
  }
}

/// Opens `path` in a child that runs as the user nobody: 0 when the open
/// succeeded, else its errno; -1 when the child could not become nobody.
int openAsNobody(const std::string& path) {
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
      ::_exit(255);
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ::_exit(fd >= 0 ? 0 : errno);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

// While we hold the port, no other user's program opens it (only root
// can); every way out opens it to others again: a close, and a signal
// that ends the program. Needs root to run the other user.
TEST(SerialPort, NobodyElseOpensThePortWhileWeHoldIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to open as another user";
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_EQ(::chmod(pty.slavePath.c_str(), 0666), 0);
  if (openAsNobody(pty.slavePath) != 0) GTEST_SKIP() << "the user nobody cannot open " << pty.slavePath;
  OpenResult opened = openPort(pty.slavePath);
  ASSERT_NE(opened.port, nullptr) << opened.reason;
  EXPECT_EQ(openAsNobody(pty.slavePath), EBUSY);
  // Our own open, as that user: refused as in use (whose, the system does
  // not show that user).
  const pid_t asNobody = ::fork();
  ASSERT_GE(asNobody, 0);
  if (asNobody == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
        ::setuid(nobody->pw_uid) != 0) {
      ::_exit(20);
    }
    const OpenResult second = openPort(pty.slavePath);
    ::_exit(!second.port && second.reason == pty.slavePath + ": in use by another program" ? 0 : 21);
  }
  int refusedStatus = 0;
  ASSERT_EQ(::waitpid(asNobody, &refusedStatus, 0), asNobody);
  EXPECT_TRUE(WIFEXITED(refusedStatus) && WEXITSTATUS(refusedStatus) == 0) << refusedStatus;
  opened.port->close();
  EXPECT_EQ(openAsNobody(pty.slavePath), 0);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OpenResult own = openPort(pty.slavePath);
    if (!own.port) ::_exit(20);
    if (openAsNobody(pty.slavePath) != EBUSY) ::_exit(21);
    ::raise(SIGTERM);
    ::_exit(22);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(openAsNobody(pty.slavePath), 0);
}

// A device this user may not open is a refusal of permission, the kind the
// caller turns into advice about the device's group; the system's words
// stay the reason. Needs root to run the other user.
TEST(SerialPort, ADeviceThisUserMayNotOpenIsNoPermission) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to open as another user";
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_EQ(::chmod(pty.slavePath.c_str(), 0600), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
        ::setuid(nobody->pw_uid) != 0) {
      ::_exit(20);
    }
    const OpenResult refused = openPort(pty.slavePath);
    if (refused.port) ::_exit(21);
    if (refused.reason != pty.slavePath + ": " + std::strerror(EACCES)) ::_exit(22);
    ::_exit(refused.failure == OpenFailure::NoPermission ? 0 : 23);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 20) GTEST_SKIP() << "cannot become the user nobody";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "21: opened, 22: another reason, 23: another kind";
}

// The console and the virtual terminals are known by their device numbers,
// whatever they are called, and refused unopened (device nodes of those
// numbers made here; skipped where nodes cannot be made).
TEST(SerialPort, RefusesTheConsoleAndVirtualTerminalsByNumber) {
  ScratchDirectory dir;
  struct Case {
    const char* name;
    unsigned major, minor;
  };
  const Case cases[] = {{"vt1", 4, 1}, {"vt63", 4, 63}, {"con", 5, 1}};
  for (const Case& c : cases) {
    if (::mknod(c.name, S_IFCHR | 0600, makedev(c.major, c.minor)) != 0) {
      GTEST_SKIP() << "cannot make device nodes here: " << std::strerror(errno);
    }
    const OpenResult r = openPort(c.name);
    EXPECT_EQ(r.port, nullptr) << c.name;
    EXPECT_EQ(r.reason, std::string(c.name) + ": the console or a virtual terminal, not a serial port");
    EXPECT_EQ(r.failure, OpenFailure::NotAPort) << c.name;
  }
}

// A terminal that is nobody's and none of the standard descriptors opens.
TEST(SerialPort, OpensAPseudoTerminalThatIsNotTheProgramsOwn) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const OpenResult opened = openPort(pty.slavePath);
  EXPECT_NE(opened.port, nullptr) << opened.reason;
  EXPECT_EQ(opened.failure, OpenFailure::None);
}

// The port's settings are put back as they were found on every way out: a
// close, the destructor without a close, and each signal that ends the
// program (which leaves no destructor to run).
TEST(SerialPort, PutsThePortsSettingsBackOnEveryWayOut) {
  struct Way {
    const char* name;
    int signal;  ///< 0: close, -1: destructor only
  };
  const std::vector<Way> ways = {
      {"close", 0}, {"destructor", -1}, {"SIGTERM", SIGTERM}, {"SIGUSR1", SIGUSR1},
      {"SIGALRM", SIGALRM}, {"SIGHUP", SIGHUP}, {"SIGRTMIN", SIGRTMIN},
  };
  for (const Way& way : ways) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    termios found = settingsOf(pty.slave);
    // Something a serial tool would have to put back: 1200 baud, echo on.
    cfsetispeed(&found, B1200);
    cfsetospeed(&found, B1200);
    found.c_lflag |= ECHO | ICANON;
    ASSERT_EQ(::tcsetattr(pty.slave, TCSANOW, &found), 0);
    found = settingsOf(pty.slave);
    if (way.signal <= 0) {
      OpenResult opened = openPort(pty.slavePath);
      ASSERT_NE(opened.port, nullptr) << opened.reason;
      EXPECT_FALSE(sameSettings(settingsOf(pty.slave), found)) << "the port was not set up";
      if (way.signal == 0) opened.port->close();
      opened.port.reset();
    } else {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        OpenResult opened = openPort(pty.slavePath);
        if (!opened.port) ::_exit(20);
        ::raise(way.signal);
        ::_exit(21);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << way.name << ": exit status " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), way.signal) << way.name;
    }
    EXPECT_TRUE(sameSettings(settingsOf(pty.slave), found)) << way.name;
  }
}

}  // namespace
}  // namespace platform
