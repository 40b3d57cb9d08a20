#include "platform/posix/uucp_lock.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// A live process that started after the lock was written has only reused
// the PID of the lock's gone holder: the lock is stale.
TEST_F(UucpLockFiles, APidReusedSinceTheLockWasWrittenIsStale) {
  write("LCK..pts_77", pidText(::getppid()));
  fs::last_write_time(dir_ / "LCK..pts_77", fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20));
  PortLockResult taken = lock();
  ASSERT_NE(taken.lock, nullptr) << taken.refusal;
  EXPECT_EQ(read("LCK..pts_77"), pidText(::getpid()));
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
  }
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
