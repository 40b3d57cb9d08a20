#include "platform/posix/uucp_lock.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(LockFileName, FollowsMinicomsNaming) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"/dev/ttyUSB0", "LCK..ttyUSB0"},
      {"/dev/pts/3", "LCK..pts_3"},
      {"/dev/serial/by-id/usb-FTDI-if00", "LCK..serial_by-id_usb-FTDI-if00"},
      {"./COM1", "LCK..COM1"},
      {"COM1", "LCK..COM1"},
      {"/home/lab/fe/ttyFE", "LCK..ttyFE"},
  };
  for (const auto& [path, name] : table) EXPECT_EQ(lockFileName(path), name) << path;
}

std::string pidText(long pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", pid);
  return text;
}

/// A PID that no process has: a child that has ended and been reaped.
pid_t deadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

class UucpLockFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fe5680a-locks-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  /// What the directory holds, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }
  PortLockResult lock(const std::string& given = "/dev/pts/77",
                      const std::string& device = "/dev/pts/77") const {
    return lockPort(given, device, dir_.string());
  }

  fs::path dir_;
};

// Taken complete under the device's name, nothing else left in the
// directory; released, it is gone.
TEST_F(UucpLockFiles, TakesTheDevicesLockAndRemovesItOnRelease) {
  PortLockResult taken = lock("./COM1", "/dev/pts/77");
  ASSERT_NE(taken.lock, nullptr) << taken.refusal;
  EXPECT_EQ(taken.lock->path(), file("LCK..pts_77"));
  EXPECT_EQ(names(), std::vector<std::string>{"LCK..pts_77"});
  EXPECT_EQ(read("LCK..pts_77"), pidText(::getpid()));
  taken.lock->release();
  EXPECT_EQ(names(), std::vector<std::string>{});
  taken.lock->release();
  taken.lock.reset();
  EXPECT_EQ(names(), std::vector<std::string>{});
}

// A lock whose process lives refuses the port and stays as it was: under the
// device's name, the name of the path as given, or the link's own name.
TEST_F(UucpLockFiles, ALiveHoldersLockRefusesThePort) {
  const long parent = ::getppid();  // alive while we run
  const std::string expectedPid = "locked by process " + std::to_string(parent) + " (";
  struct Case {
    const char* given;
    const char* lockName;
  };
  const Case cases[] = {
      {"/dev/pts/77", "LCK..pts_77"},
      {"./COM1", "LCK..COM1"},
      {"/dev/serial/by-id/usb-X", "LCK..serial_by-id_usb-X"},
      {"/dev/serial/by-id/usb-X", "LCK..usb-X"},
  };
  for (const Case& c : cases) {
    write(c.lockName, pidText(parent));
    const PortLockResult refused = lock(c.given, "/dev/pts/77");
    EXPECT_EQ(refused.lock, nullptr) << c.lockName;
    EXPECT_EQ(refused.refusal, expectedPid + file(c.lockName) + ")");
    EXPECT_EQ(names(), std::vector<std::string>{c.lockName});
    EXPECT_EQ(read(c.lockName), pidText(parent));
    fs::remove(dir_ / c.lockName);
  }
}

// A lock whose process is gone is replaced by ours; so is one with our own
// PID, which only an earlier process can have left.
TEST_F(UucpLockFiles, AStaleLockIsReplaced) {
  for (const std::string& stale : {pidText(deadPid()), pidText(::getpid()), std::string("  4194999\n")}) {
    write("LCK..pts_77", stale);
    write("LCK..COM1", pidText(deadPid()));
    PortLockResult taken = lock("./COM1", "/dev/pts/77");
    ASSERT_NE(taken.lock, nullptr) << taken.refusal;
    EXPECT_EQ(read("LCK..pts_77"), pidText(::getpid())) << stale;
    EXPECT_EQ(names(), std::vector<std::string>{"LCK..pts_77"});
    taken.lock.reset();
    EXPECT_EQ(names(), std::vector<std::string>{});
  }
}

// A live lock is never taken away, however old its file: a clock that
// stepped (at boot, on a resumed virtual machine) makes a lock look older
// than its holder. The message names the PID and the file, so that a user
// who knows the PID was reused can remove it.
TEST_F(UucpLockFiles, ALiveHoldersLockRefusesThePortWhateverItsAge) {
  for (const auto age : {std::chrono::seconds(10), std::chrono::seconds(3600LL * 24 * 365 * 20)}) {
    write("LCK..pts_77", pidText(::getppid()));
    fs::last_write_time(dir_ / "LCK..pts_77", fs::file_time_type::clock::now() - age);
    const PortLockResult refused = lock();
    EXPECT_EQ(refused.lock, nullptr) << age.count();
    EXPECT_EQ(refused.refusal, "locked by process " + std::to_string(::getppid()) + " (" + file("LCK..pts_77") + ")");
    EXPECT_EQ(refused.holder, ::getppid());
    EXPECT_EQ(refused.lockFile, file("LCK..pts_77"));
    EXPECT_EQ(read("LCK..pts_77"), pidText(::getppid()));
  }
}

// The names of a port are those of every step from the path given to the
// device: a lock under any of them counts, by the rest of its path below
// /dev/ or by its last part (minicom's name for a link it was given).
TEST_F(UucpLockFiles, ALockUnderTheNameOfAnyLinkOnTheWayCounts) {
  fs::create_directories(dir_ / "dev" / "serial" / "by-id");
  fs::create_symlink("/dev/pts/77", dir_ / "dev" / "serial" / "by-id" / "usb-FAKE_Serial-if00-port0");
  fs::create_symlink("serial/by-id/usb-FAKE_Serial-if00-port0", dir_ / "dev" / "fe5680a");
  fs::create_symlink(dir_ / "dev" / "fe5680a", dir_ / "COM1");
  const std::string given = file("COM1");
  EXPECT_EQ(linkChain(given), (std::vector<std::string>{
                                  given, file("dev/fe5680a"), file("dev/serial/by-id/usb-FAKE_Serial-if00-port0"),
                                  "/dev/pts/77"}));
  const std::string locks = file("locks");
  fs::create_directory(locks);
  for (const char* name : {"LCK..COM1", "LCK..fe5680a", "LCK..usb-FAKE_Serial-if00-port0", "LCK..pts_77"}) {
    std::ofstream(locks + "/" + name) << pidText(::getppid());
    const PortLockResult refused = lockPort(given, "/dev/pts/77", locks);
    EXPECT_EQ(refused.lock, nullptr) << name;
    EXPECT_EQ(refused.refusal, "locked by process " + std::to_string(::getppid()) + " (" + locks + "/" + name + ")");
    fs::remove(locks + "/" + name);
  }
  // A lock of another port's name does not count without a word about its
  // holder.
  std::ofstream(locks + "/LCK..ttyUSB3") << pidText(::getppid());
  PortLockResult taken = lockPort(given, "/dev/pts/77", locks);
  ASSERT_NE(taken.lock, nullptr) << taken.refusal;
  EXPECT_EQ(taken.lock->path(), locks + "/LCK..pts_77");
}

// A lock of any other name counts when its holder has the device open (the
// process table tells); one whose holder has not, or of whom nothing can be
// told, is another port's and stays as it is, dead holder or not.
TEST_F(UucpLockFiles, ALockOfAnyNameCountsWhenItsHolderHasTheDeviceOpen) {
  const long holder = ::getppid();
  const long gone = deadPid();
  write("LCK..usb-FAKE_Serial-if00-port0", pidText(holder));
  write("LCK..ttyUSB3", pidText(gone));
  std::vector<long> asked;
  const auto opens = [&](std::optional<bool> answer) {
    return [&asked, answer](long pid) {
      asked.push_back(pid);
      return answer;
    };
  };
  const PortLockResult refused = lockPort("./COM1", "/dev/pts/77", dir_.string(), opens(true));
  EXPECT_EQ(refused.lock, nullptr);
  EXPECT_EQ(refused.refusal,
            "locked by process " + std::to_string(holder) + " (" + file("LCK..usb-FAKE_Serial-if00-port0") + ")");
  EXPECT_EQ(refused.holder, holder);
  EXPECT_EQ(asked, std::vector<long>{holder}) << "only a live holder is asked about";

  for (const std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
    PortLockResult taken = lockPort("./COM1", "/dev/pts/77", dir_.string(), opens(answer));
    ASSERT_NE(taken.lock, nullptr) << taken.refusal;
    EXPECT_EQ(names(), (std::vector<std::string>{"LCK..pts_77", "LCK..ttyUSB3", "LCK..usb-FAKE_Serial-if00-port0"}));
    EXPECT_EQ(read("LCK..ttyUSB3"), pidText(gone));
  }
}

// The temporary file the lock is written through has a name no other file
// has: a file left or planted under the old fixed name LTMP.<pid> does not
// leave the port without its lock.
TEST_F(UucpLockFiles, APlantedTemporaryFileDoesNotLeaveThePortUnlocked) {
  const std::string planted = "LTMP." + std::to_string(::getpid());
  fs::create_directory(dir_ / planted);
  write(planted + "/keep", "x");
  PortLockResult taken = lock();
  ASSERT_NE(taken.lock, nullptr) << taken.refusal << taken.warning;
  EXPECT_EQ(taken.warning, "");
  EXPECT_EQ(read("LCK..pts_77"), pidText(::getpid()));
  EXPECT_EQ(names(), (std::vector<std::string>{"LCK..pts_77", planted}));
}

// A lock file that names no process (being written, or not one at all) is
// not taken for stale: the port is refused and the file left alone.
TEST_F(UucpLockFiles, ALockNamingNoProcessRefusesThePort) {
  for (const std::string& content : {std::string(""), std::string("minicom\n"), std::string("0\n"),
                                     std::string("12 34\n")}) {
    write("LCK..pts_77", content);
    const PortLockResult refused = lock();
    EXPECT_EQ(refused.lock, nullptr) << content;
    EXPECT_EQ(refused.refusal, "locked (" + file("LCK..pts_77") + ": names no process)");
    EXPECT_EQ(read("LCK..pts_77"), content);
  }
  fs::remove(dir_ / "LCK..pts_77");
  fs::create_directory(dir_ / "LCK..pts_77");
  EXPECT_EQ(lock().refusal, "locked (" + file("LCK..pts_77") + ": not a lock file)");
}

// Where no lock file can be made, the port goes on with its flock alone.
TEST_F(UucpLockFiles, ADirectoryThatTakesNoFileGivesNoLockAndNoRefusal) {
  write("plain", "x");
  for (const std::string& directory : {file("missing"), file("plain")}) {
    const PortLockResult result = lockPort("/dev/pts/77", "/dev/pts/77", directory);
    EXPECT_EQ(result.lock, nullptr) << directory;
    EXPECT_EQ(result.refusal, "") << directory;
    EXPECT_EQ(result.warning, "") << directory;
  }
}

/// What a forked child reported: `ran` when it ended well with the text it
/// gave; `couldNot` when its function gave nothing (it could not set itself
/// up), else it ended otherwise.
struct ChildReport {
  bool ran = false;
  bool couldNot = false;
  std::string text;
};

/// Runs `work` in a forked child (which may then change its user or its
/// mounts without touching this process) and gives back the text it made.
ChildReport inChild(const std::function<std::optional<std::string>()>& work) {
  int report[2];
  if (::pipe(report) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    ::close(report[0]);
    const std::optional<std::string> text = work();
    if (!text) ::_exit(30);
    (void)!::write(report[1], text->data(), text->size());
    ::_exit(0);
  }
  ::close(report[1]);
  ChildReport got;
  char bytes[512];
  for (ssize_t n; (n = ::read(report[0], bytes, sizeof bytes)) > 0;) got.text.append(bytes, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return got;
  got.ran = WEXITSTATUS(status) == 0;
  got.couldNot = WEXITSTATUS(status) == 30;
  return got;
}

// Where the lock cannot be taken although the directory takes files, the
// caller hears why: here a user's own directory, as sticky as /run/lock,
// holds a stale lock of another user's that this one may not remove. Run as
// the user nobody in a child (only root can arrange it).
TEST_F(UucpLockFiles, ALockThatCannotBeTakenSaysWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as the user nobody";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  ASSERT_EQ(::chmod(dir_.c_str(), 01777), 0);
  const pid_t gone = deadPid();
  write("LCK..pts_77", pidText(gone));  // root's
  const ChildReport child = inChild([&]() -> std::optional<std::string> {
    if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) return std::nullopt;
    const PortLockResult result = lock();
    return (result.lock ? "lock|" : "none|") + result.refusal + "|" + result.warning;
  });
  ASSERT_TRUE(child.ran) << "the child could not become nobody";
  const std::string& got = child.text;
  EXPECT_EQ(got, "none||no lock file in " + dir_.string() + ": the stale " + file("LCK..pts_77") + " of process " +
                     std::to_string(gone) + " cannot be removed: Operation not permitted");
  EXPECT_EQ(names(), std::vector<std::string>{"LCK..pts_77"}) << "the temporary file stayed";
}

// A lock directory on a full file system: the lock file cannot be written,
// and the caller hears why. The file system is a tiny tmpfs, filled, in a
// child's private mount namespace (only root can make one).
TEST_F(UucpLockFiles, ALockFileOnAFullDiskSaysWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system";
  const ChildReport child = inChild([&]() -> std::optional<std::string> {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=4k") != 0) {
      return std::nullopt;
    }
    {
      std::ofstream fill(dir_ / "fill", std::ios::binary);
      const std::string block(4096, 'x');
      for (int i = 0; i < 4 && fill; ++i) fill << block;
    }
    const PortLockResult result = lock();
    return (result.lock ? "lock|" : "none|") + result.refusal + "|" + result.warning + "|" +
           std::to_string(names().size());
  });
  if (child.couldNot) GTEST_SKIP() << "no tmpfs in a private mount namespace here";
  ASSERT_TRUE(child.ran);
  const std::string& got = child.text;
  // Nothing but the filling is left: no temporary, no lock.
  EXPECT_EQ(got, "none||no lock file in " + dir_.string() + ": No space left on device|1");
}

// Released, a lock that is no longer ours (someone took it over) stays.
TEST_F(UucpLockFiles, ReleaseLeavesALockThatIsNotOurs) {
  PortLockResult taken = lock();
  ASSERT_NE(taken.lock, nullptr);
  write("LCK..pts_77", pidText(::getppid()));
  taken.lock.reset();
  EXPECT_EQ(read("LCK..pts_77"), pidText(::getppid()));
}

// Every way out removes our lock: exit without a release, and the signals
// that end the program (no destructor runs there).
TEST_F(UucpLockFiles, EveryWayOutRemovesOurLock) {
  for (const int way : {0, SIGTERM, SIGHUP, SIGINT, SIGUSR1}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PortLockResult taken = lock();
      if (!taken.lock) ::_exit(20);
      if (way != 0) ::raise(way);
      std::exit(0);  // the lock object is never destroyed
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (way == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == way) << way << ": " << status;
    }
    EXPECT_EQ(names(), std::vector<std::string>{}) << way;
  }
}

}  // namespace
}  // namespace platform
