// What the program does to the port beyond the exchanges: it refuses its
// own terminal, a terminal someone else uses and a port another serial
// program has locked; it starts on an empty port; and it hands the port back
// with the settings it found and without its lock file, whichever way the
// run ends.

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

/// Polls `done` every 10 ms until it holds or `timeout` runs out.
bool eventually(const std::function<bool()>& done, Millis timeout = 5s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

/// Bytes waiting in the input queue of the terminal at `path` (the side the
/// program opens), or -1. The queue belongs to the terminal, so any opener
/// sees it; nothing is read.
int bytesWaitingAt(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int queued = -1;
  if (::ioctl(fd, TIOCINQ, &queued) != 0) queued = -1;
  ::close(fd);
  return queued;
}

/// Everything readable on a non-blocking descriptor within `wait`.
std::string drain(int fd, Millis wait) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < end) {
    char bytes[256];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n > 0) {
      got.append(bytes, static_cast<std::size_t>(n));
    } else {
      std::this_thread::sleep_for(10ms);
    }
  }
  return got;
}

// ------------------------------------------------- a port that starts empty

class LeftOverReply : public EndToEnd {
 protected:
  /// An earlier run ended by a signal while the device, slow to answer, was
  /// still busy with its "S": the reply now waits in the port's input.
  void SetUp() override {
    writeConfig();
    ASSERT_TRUE(startSimulator({"--delay-ms", "300"}));
    CommandRun earlier(dir_, {"status"});
    ASSERT_TRUE(eventually([&] { return simLog() == std::vector<std::string>{"S"}; }))
        << earlier.dump();
    earlier.signal(SIGTERM);
    ASSERT_EQ(earlier.waitForExit(), ExitStatus::signalled(SIGTERM)) << earlier.dump();
    ASSERT_TRUE(eventually([&] { return bytesWaitingAt(sim_->linkPath()) > 0; }))
        << "the earlier run's reply never reached the port";
  }
};

// The left-over reply is not this run's answer: the step is computed from
// the status it asked for, sent once, and read back.
TEST_F(LeftOverReply, IsNotTakenForTheAnswerInCommandMode) {
  CommandResult step = runCommand({"step", "1"});
  EXPECT_EQ(step.status, ExitStatus::exited(0)) << step.err;
  EXPECT_EQ(step.err, "");
  EXPECT_NE(step.out.find(" F=32F0B147SN000001 "), std::string::npos) << step.out;
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "S", "F=32F0B147SN000001", "S"}));
}

TEST_F(LeftOverReply, IsNotTakenForTheAnswerAtAnInteractiveStart) {
  Program& run = startProgram();
  ASSERT_TRUE(run.waitForStatusLines(2)) << run.dump();
  EXPECT_FALSE(run.screen().contains("Error")) << run.dump();
  EXPECT_TRUE(run.screen().contains(" R=50255000.000000Hz F=32F0B146SN000001")) << run.dump();
  run.type("Q");
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.dump();
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "S", "F=32F0B146SN000001", "S"}));
}

// ------------------------------------------- a terminal that is someone's

/// A shell in a session of its own whose controlling terminal is a
/// pseudo-terminal: another user's login, as the port would find it. It
/// answers every line it reads with "got:<line>".
class OtherSessionsShell {
 public:
  OtherSessionsShell() {
    char name[256] = {};
    int slave = -1;
    if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) return;
    path_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      for (int fd = 0; fd <= 2; ++fd) ::dup2(slave, fd);
      ::close(slave);
      ::close(master_);
      ::execl("/bin/sh", "sh", "-c", "while read line; do echo \"got:$line\"; done", nullptr);
      ::_exit(127);
    }
    ::close(slave);
    // Ready once the terminal is the session's (asked on the master, which
    // answers for its slave).
    ready_ = eventually([&] { return ::tcgetsid(master_) == pid_; });
  }
  ~OtherSessionsShell() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  OtherSessionsShell(const OtherSessionsShell&) = delete;
  OtherSessionsShell& operator=(const OtherSessionsShell&) = delete;

  bool ready() const { return ready_; }
  pid_t pid() const { return pid_; }
  const std::string& path() const { return path_; }
  int master() const { return master_; }
  bool alive() { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string path_;
  bool ready_ = false;
};

class ForeignTerminal : public EndToEnd {};

// Named with --port or by a COM1 link, the other session's terminal is
// refused with error 68 naming the shell's pid. Nothing reaches that screen,
// nothing the user types there is eaten, and the shell lives on.
TEST_F(ForeignTerminal, IsRefusedWithThePidAndLeftAlone) {
  OtherSessionsShell shell;
  ASSERT_TRUE(shell.ready());
  const termios before = [&] {
    termios t{};
    const int fd = ::open(shell.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ::tcgetattr(fd, &t);
    ::close(fd);
    return t;
  }();
  writeConfig();
  dir_.symlink("COM1", shell.path());
  const std::string pid = std::to_string(shell.pid());
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--port", shell.path(), "status"}, std::vector<std::string>{"status"},
        std::vector<std::string>{"--port", shell.path(), "step", "1"}}) {
    CommandResult result = runCommand(arguments);
    EXPECT_EQ(result.status, ExitStatus::exited(68)) << result.err;
    EXPECT_TRUE(result.err.starts_with("Error 68 at pgm-ctr: openDeviceLink (")) << result.err;
    EXPECT_NE(result.err.find("controlling terminal of process " + pid + " "), std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
  }
  Program& interactive = startProgram();
  EXPECT_EQ(interactive.waitForExit(), ExitStatus::exited(68)) << interactive.dump();
  EXPECT_TRUE(interactive.screen().contains("process " + pid)) << interactive.dump();

  EXPECT_EQ(drain(shell.master(), 200ms), "") << "the program wrote to the other user's terminal";
  const int fd = ::open(shell.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios after{};
  ::tcgetattr(fd, &after);
  ::close(fd);
  EXPECT_EQ(TermSettings::of(after), TermSettings::of(before));
  ASSERT_EQ(::write(shell.master(), "ping\n", 5), 5);
  std::string answer;
  EXPECT_TRUE(eventually([&] {
    answer += drain(shell.master(), 50ms);
    return answer.find("got:ping") != std::string::npos;
  })) << visible(answer);
  EXPECT_TRUE(shell.alive());
}

// --------------------------------------------- other serial programs' locks

/// The UUCP lock directory the installed program uses.
const std::filesystem::path kLockDirectory = "/var/lock";

/// The lock file name of the device behind `path` as minicom names it:
/// /dev/pts/3 gives LCK..pts_3.
std::string lockNameOf(const std::string& path) {
  std::string device = std::filesystem::canonical(path).string();
  device = device.starts_with("/dev/") ? device.substr(5) : std::filesystem::path(device).filename().string();
  for (char& c : device) {
    if (c == '/') c = '_';
  }
  return "LCK.." + device;
}

/// A lock file as serial programs write it: the PID in ten characters and a
/// newline. Removed again when destroyed.
class ForeignLock {
 public:
  ForeignLock(std::filesystem::path file, long pid) : file_(std::move(file)) {
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    content_ = text;
    std::ofstream(file_, std::ios::binary) << content_;
  }
  ~ForeignLock() { std::filesystem::remove(file_); }
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;
  const std::string& content() const { return content_; }

 private:
  std::filesystem::path file_;
  std::string content_;
};

/// A PID that no process has: a child that has ended and been reaped.
pid_t deadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

std::string fileContent(const std::filesystem::path& file) {
  FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return "(none)";
  std::string text;
  char bytes[64];
  for (std::size_t n; (n = std::fread(bytes, 1, sizeof bytes, in)) > 0;) text.append(bytes, n);
  std::fclose(in);
  return text;
}

constexpr const char* kUnshare = "/usr/bin/unshare";

/// Whether a program can be run with a lock directory of its own: root, in
/// a private mount namespace (unshare(1)) with a test directory bound over
/// the system's. Tests never write into the system's lock directory.
bool privateLockDirectoriesWork() {
  static const bool works =
      ::geteuid() == 0 && ::access(kUnshare, X_OK) == 0 &&
      ::system("/usr/bin/unshare --mount --propagation private sh -c "
               "'mount --bind /tmp \"$(realpath /var/lock)\"' >/dev/null 2>&1") == 0;
  return works;
}

/// A fixture whose program runs see the directory `locks_` as the lock
/// directory; skipped where that cannot be arranged.
class PrivateLocks : public EndToEnd {
 protected:
  void SetUp() override {
    if (!privateLockDirectoriesWork()) GTEST_SKIP() << "no private lock directory (needs root and unshare)";
    locks_ = dir_.file("locks");
    std::filesystem::create_directory(locks_);
    std::filesystem::permissions(locks_, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  }
  /// unshare's arguments that run the program with `arguments` in the
  /// private namespace; the program keeps the PID (each step execs).
  /// `asNobody`: the program itself runs as the user nobody.
  std::vector<std::string> wrapped(const std::vector<std::string>& arguments, bool asNobody = false) const {
    const std::string user = asNobody ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
    std::vector<std::string> all = {"--mount", "--propagation", "private", "sh", "-c",
                                    "mount --bind \"$0\" \"$(realpath /var/lock)\" && exec " + user + "\"$@\"",
                                    locks_, programPath()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
  }
  CommandResult runWithLocks(const std::vector<std::string>& arguments, bool asNobody = false) {
    return runCommand(wrapped(arguments, asNobody), 10s, kUnshare);
  }
  Program& startWithLocks(bool asNobody = false) {
    ProgramOptions options;
    options.path = kUnshare;
    options.arguments = wrapped({}, asNobody);
    return startProgram(options);
  }
  std::filesystem::path lock(const std::string& name) const { return std::filesystem::path(locks_) / name; }
  /// The same file as the program names it.
  static std::string seen(const std::string& name) { return (kLockDirectory / name).string(); }

  std::string locks_;
};

class UucpLock : public PrivateLocks {
 protected:
  void SetUp() override {
    PrivateLocks::SetUp();
    if (IsSkipped()) return;
    writeConfig();
    ASSERT_TRUE(startSimulator());
    lockName_ = lockNameOf(sim_->linkPath());
    lockFile_ = lock(lockName_);
  }
  std::string lockName_;
  std::filesystem::path lockFile_;
};

// A lock file whose process lives keeps the program off the port, with
// error 68 naming the PID; the lock stays as it was.
TEST_F(UucpLock, HeldByALiveProcessRefusesThePort) {
  ForeignLock minicom(lockFile_, ::getpid());
  const std::string pid = std::to_string(::getpid());
  CommandResult result = runWithLocks({"status"});
  EXPECT_EQ(result.status, ExitStatus::exited(68)) << result.err;
  EXPECT_NE(result.err.find("locked by process " + pid + " (" + seen(lockName_) + ")"),
            std::string::npos)
      << result.err;
  Program& interactive = startWithLocks();
  EXPECT_EQ(interactive.waitForExit(), ExitStatus::exited(68)) << interactive.dump();
  EXPECT_TRUE(interactive.screen().contains("locked by process " + pid)) << interactive.dump();
  EXPECT_EQ(simLog(), std::vector<std::string>{});
  EXPECT_EQ(fileContent(lockFile_), minicom.content());
}

// minicom names its lock after the path it was given: a lock named after a
// link to the port counts as well.
TEST_F(UucpLock, NamedAfterTheLinkAsGivenRefusesThePort) {
  const std::string link = "fe-port";
  dir_.symlink(link, sim_->linkPath());
  ForeignLock minicom(lock("LCK.." + link), ::getpid());
  CommandResult result = runWithLocks({"--port", dir_.file(link), "status"});
  EXPECT_EQ(result.status, ExitStatus::exited(68)) << result.err;
  EXPECT_NE(result.err.find("locked by process " + std::to_string(::getpid())), std::string::npos)
      << result.err;
  EXPECT_EQ(simLog(), std::vector<std::string>{});
}

// A lock left by a process that has ended is stale: the program replaces it
// with its own while it runs and removes that when it ends.
TEST_F(UucpLock, StaleOneIsReplacedAndTheOwnRemovedAtTheEnd) {
  ForeignLock stale(lockFile_, deadPid());
  Program& run = startWithLocks();
  ASSERT_TRUE(run.waitForStatusLines(2)) << run.dump();
  char own[16];
  std::snprintf(own, sizeof own, "%10ld\n", static_cast<long>(run.pid()));
  EXPECT_EQ(fileContent(lockFile_), own);
  run.type("Q");
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.dump();
  EXPECT_FALSE(std::filesystem::exists(lockFile_));
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=32F0B146SN000001", "S"}));

  ForeignLock staleAgain(lockFile_, deadPid());
  CommandResult status = runWithLocks({"status"});
  EXPECT_EQ(status.status, ExitStatus::exited(0)) << status.err;
  EXPECT_FALSE(std::filesystem::exists(lockFile_));
}

// Where the lock file cannot be made although the lock directory takes
// files (here a stale lock of root's in a sticky directory, which the user
// nobody may not remove), the program says so on stderr and goes on with
// the port, as with a lock directory it may not write to.
TEST_F(UucpLock, ALockFileThatCannotBeMadeIsSaid) {
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv";
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  if (::system(("setpriv --reuid=nobody --regid=nogroup --clear-groups test -x " + programPath()).c_str()) != 0) {
    GTEST_SKIP() << "the user nobody cannot run " << programPath();
  }
  const std::string device = std::filesystem::canonical(sim_->linkPath()).string();
  ASSERT_EQ(::chmod(device.c_str(), 0666), 0);
  const pid_t gone = deadPid();
  ForeignLock stale(lockFile_, gone);
  CommandResult result = runWithLocks({"status"}, true);
  EXPECT_EQ(result.status, ExitStatus::exited(0)) << result.err;
  EXPECT_EQ(result.err, "COM1 -> " + device + ": no lock file in /var/lock: the stale " + seen(lockName_) +
                            " of process " + std::to_string(gone) +
                            " cannot be removed: Operation not permitted; programs that look for lock files "
                            "will not see the port in use\n");
  EXPECT_NE(result.out.find(" F=32F0B146SN000001 "), std::string::npos) << result.out;
  EXPECT_EQ(simLog(), std::vector<std::string>{"S"});
  // The interactive program says it in a line of its own before the first
  // status line.
  Program& run = startWithLocks(true);
  ASSERT_TRUE(run.waitForStatusLines(2)) << run.dump();
  const std::optional<int> row = run.screen().findRowStartingWith("COM1 -> " + device + ": no lock file in /var/lock: ");
  ASSERT_TRUE(row) << run.dump();
  EXPECT_TRUE(run.screen().textFrom(*row).find("will not see the port in use") != std::string::npos) << run.dump();
  run.type("Q");
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.dump();
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "S", "F=32F0B146SN000001", "S"}));
  EXPECT_EQ(fileContent(lockFile_), stale.content());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(locks_), std::filesystem::directory_iterator()), 1)
      << "a temporary file stayed";
}

/// A process that has `path` open on its standard input and sleeps: a
/// serial program as the port sees it (without a lock, unless the test
/// writes one for it). Killed and reaped when destroyed.
class PortHolder {
 public:
  explicit PortHolder(const std::string& path) {
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
      if (fd < 0 || ::dup2(fd, 0) < 0) ::_exit(127);
      ::execl("/bin/sleep", "sleep", "60", nullptr);
      ::_exit(127);
    }
  }
  ~PortHolder() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;
  pid_t pid() const { return pid_; }
  /// Once it runs sleep with the port open.
  bool ready(const std::string& device) const {
    return eventually([&] {
      std::ifstream comm("/proc/" + std::to_string(pid_) + "/comm");
      std::string name;
      comm >> name;
      struct stat held {}, port {};
      return name == "sleep" && ::stat(("/proc/" + std::to_string(pid_) + "/fd/0").c_str(), &held) == 0 &&
             ::stat(device.c_str(), &port) == 0 && held.st_rdev == port.st_rdev;
    });
  }

 private:
  pid_t pid_ = -1;
};

// The simulator behind a chain of two links, as a udev by-id name and an
// alias of it: minicom, given the by-id name, locks the port as
// LCK..<by-id name>, which no name the program was given leads to. The
// lock counts because its holder has the same device open (the process
// table says so), whichever name the program reaches the device by; the
// message and its hint name the PID, its program and the lock file, and
// nothing is sent.
TEST_F(UucpLock, ALockOfAnyNameWhoseHolderHasTheDeviceOpenRefusesThePort) {
  const std::string device = std::filesystem::canonical(sim_->linkPath()).string();
  std::filesystem::create_directories(dir_.file("by-id"));
  const std::string byId = "usb-FAKE_Serial-if00-port0";
  dir_.symlink("by-id/" + byId, device);
  dir_.symlink("fe-alias", dir_.file("by-id/" + byId));
  PortHolder minicom(dir_.file("by-id/" + byId));
  ASSERT_TRUE(minicom.ready(device));
  ForeignLock lockFile(lock("LCK.." + byId), minicom.pid());
  const std::string pid = std::to_string(minicom.pid());
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"status"}, std::vector<std::string>{"--port", dir_.file("fe-alias"), "status"},
        std::vector<std::string>{"--port", device, "store"}}) {
    CommandResult result = runWithLocks(arguments);
    EXPECT_EQ(result.status, ExitStatus::exited(68)) << result.err;
    EXPECT_NE(result.err.find("locked by process " + pid + " (" + seen("LCK.." + byId) + ")"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("\nProcess " + pid + " (sleep) holds the lock file " + seen("LCK.." + byId)),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(simLog(), std::vector<std::string>{});
  EXPECT_EQ(fileContent(lock("LCK.." + byId)), lockFile.content());
}

// A lock named after any link on the way to the device counts even where
// its holder does not have the device open (it may be about to open it), and
// a live holder's lock counts however old its file is: no age makes it stale.
TEST_F(UucpLock, ALiveLockUnderAnyNameOnTheWayRefusesWhateverItsAge) {
  const std::string device = std::filesystem::canonical(sim_->linkPath()).string();
  dir_.symlink("fe-first", dir_.file("fe-second"));
  dir_.symlink("fe-second", sim_->linkPath());
  for (const std::string& name : {std::string("LCK..fe-first"), std::string("LCK..fe-second"),
                                  std::string("LCK..COM1"), lockNameOf(device)}) {
    ForeignLock held(lock(name), ::getpid());
    std::filesystem::last_write_time(lock(name), std::filesystem::file_time_type::clock::now() - 10s);
    CommandResult result = runWithLocks({"--port", dir_.file("fe-first"), "status"});
    EXPECT_EQ(result.status, ExitStatus::exited(68)) << name << ": " << result.err;
    EXPECT_NE(result.err.find("locked by process " + std::to_string(::getpid()) + " (" + seen(name) + ")"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(fileContent(lock(name)), held.content()) << name;
  }
  EXPECT_EQ(simLog(), std::vector<std::string>{});
  // A live lock of another port's name whose holder has not this device
  // open is no obstacle.
  ForeignLock otherPort(lock("LCK..ttyUSB7"), ::getpid());
  CommandResult status = runWithLocks({"--port", dir_.file("fe-first"), "status"});
  EXPECT_EQ(status.status, ExitStatus::exited(0)) << status.err;
  EXPECT_EQ(simLog(), std::vector<std::string>{"S"});
}

// A program that holds the port without any lock (no flock, no lock file)
// keeps the program off it, in both modes: error 68 names its PID and
// name, and nothing is sent. The simulator, which holds both sides of its
// pseudo-terminal, is the other end of the line and never counts.
TEST_F(UucpLock, AProgramThatHasThePortOpenWithoutALockRefusesIt) {
  const std::string device = std::filesystem::canonical(sim_->linkPath()).string();
  PortHolder holder(device);
  ASSERT_TRUE(holder.ready(device));
  const std::string pid = std::to_string(holder.pid());
  CommandResult result = runWithLocks({"status"});
  EXPECT_EQ(result.status, ExitStatus::exited(68)) << result.err;
  EXPECT_NE(result.err.find(": in use by another program: process " + pid + " (sleep))\n"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("Process " + pid + " (sleep) has the port open: end that program first"),
            std::string::npos)
      << result.err;
  Program& interactive = startWithLocks();
  EXPECT_EQ(interactive.waitForExit(), ExitStatus::exited(68)) << interactive.dump();
  EXPECT_TRUE(interactive.screen().contains("process " + pid + " (sleep)")) << interactive.dump();
  EXPECT_EQ(simLog(), std::vector<std::string>{});
  EXPECT_TRUE(std::filesystem::is_empty(locks_));
}

// socat's virtual serial port, as a network serial server is bridged to a
// local pseudo-terminal: socat holds that terminal's master side (and may
// hold its slave too), so it is the other end of the line, not a second
// user, and the program works through it. Here socat bridges the
// simulator's terminal to a terminal of its own linked as COM1.
TEST_F(PrivateLocks, SocatsVirtualSerialPortIsTheOtherEndOfTheLine) {
  if (::access("/usr/bin/socat", X_OK) != 0) GTEST_SKIP() << "no socat";
  writeConfig();
  ASSERT_TRUE(startSimulator({}, "SIM"));
  const pid_t socat = ::fork();
  ASSERT_GE(socat, 0);
  if (socat == 0) {
    const std::string virtualPort = "PTY,rawer,link=" + dir_.file("COM1");
    const std::string device = "OPEN:" + sim_->linkPath() + ",rawer";
    ::execl("/usr/bin/socat", "socat", virtualPort.c_str(), device.c_str(), nullptr);
    ::_exit(127);
  }
  struct Ended {
    pid_t pid;
    ~Ended() {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  } ended{socat};
  ASSERT_TRUE(eventually([&] { return dir_.exists("COM1"); })) << "socat made no COM1";
  CommandResult status = runWithLocks({"status"});
  EXPECT_EQ(status.status, ExitStatus::exited(0)) << status.err;
  EXPECT_EQ(status.err, "");
  EXPECT_NE(status.out.find(" F=32F0B146SN000001 "), std::string::npos) << status.out;
  CommandResult step = runWithLocks({"step", "1"});
  EXPECT_EQ(step.status, ExitStatus::exited(0)) << step.err;
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "S", "F=32F0B147SN000001", "S"}));
}

/// Opens `path` as the user nobody in a child and writes `bytes` to it: 0
/// when that worked, else the errno of the open; -1 when the child could not
/// become nobody.
int writeAsNobody(const std::string& path, std::string_view bytes) {
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
      ::_exit(255);
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) ::_exit(errno);
    ::_exit(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) ? 0 : 254);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

// While the program holds the port, another user's process cannot open it
// (let alone write "E" to the device); once the program has ended, it can.
TEST_F(UucpLock, AnotherUsersOpenFailsWhileTheProgramHoldsThePort) {
  const std::string device = std::filesystem::canonical(sim_->linkPath()).string();
  ASSERT_EQ(::chmod(device.c_str(), 0666), 0);
  Program& run = startWithLocks();
  ASSERT_TRUE(run.waitForStatusLines(2)) << run.dump();
  EXPECT_EQ(writeAsNobody(device, "E\r"), EBUSY);
  run.type("Q");
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.dump();
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=32F0B146SN000001", "S"}));
  EXPECT_EQ(writeAsNobody(device, "\r"), 0) << "the port stayed exclusive after the program ended";
}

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
  // Where it can, the program runs with a lock directory of the test's own.
  std::filesystem::path lockFile = kLockDirectory / lockNameOf(sim_->linkPath());
  bool locksTaken = ::access(kLockDirectory.c_str(), W_OK) == 0;
  ProgramOptions options;
  if (privateLockDirectoriesWork()) {
    const std::string locks = dir_.file("locks");
    std::filesystem::create_directory(locks);
    options.path = kUnshare;
    options.arguments = {"--mount", "--propagation", "private", "sh", "-c",
                         "mount --bind \"$0\" \"$(realpath /var/lock)\" && exec \"$@\"", locks, programPath()};
    lockFile = std::filesystem::path(locks) / lockNameOf(sim_->linkPath());
    locksTaken = true;
  }
  Program& run = startProgram(options);
  if (!c.keys.empty() || c.signal != 0) {
    // Idle after the start-up: the port is open and set up, and locked.
    ASSERT_TRUE(run.waitForStatusLines(2));
    EXPECT_NE(portSettings(), found) << "the program did not set the port up";
    EXPECT_EQ(std::filesystem::exists(lockFile), locksTaken) << lockFile;
  }
  if (!c.keys.empty()) run.type(c.keys);
  if (c.signal != 0) run.signal(c.signal);
  EXPECT_EQ(run.waitForExit(), c.status) << run.dump();
  EXPECT_EQ(portSettings(), found);
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
  EXPECT_FALSE(std::filesystem::exists(lockFile)) << "the program's lock file outlived it";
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
