// The device guard (device_guard.cpp) catches an open of a device of this
// machine. The probe opens stand-ins that the guard must refuse: names of
// ports that do not exist here (/dev/ttyS9999), so that even a guard that
// failed would open nothing.

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/device_guard_rule.h"
#include "tests/harness.h"

namespace e2e {
namespace {

const std::vector<std::string> kFunctions = {
    "open",       "open64",       "openat", "openat64", "openat(dir)", "__open_2",
    "__open64_2", "__openat_2", "__openat64_2", "fopen", "fopen64",
};

TEST(DeviceGuardRule, PortsAndConsolesByNameAndByDevice) {
  struct NameCase {
    const char* path;
    bool guarded;
  };
  const NameCase names[] = {
      {"/dev/ttyS0", true},    {"/dev/ttyS9999", true},     {"/dev/ttyUSB0", true},
      {"/dev/ttyACM3", true},  {"/dev/console", true},      {"/dev/tty0", true},
      {"/dev/tty63", true},    {"/dev/tty", false},         {"/dev/ttyp0", false},
      {"/dev/pts/3", false},   {"/dev/ptmx", false},        {"/dev/null", false},
      {"/tmp/ttyS0", false},   {"/dev/console2", false},    {"/dev/serial/by-id/x", false},
  };
  for (const NameCase& c : names) EXPECT_EQ(guard::isGuardedName(c.path), c.guarded) << c.path;

  struct DeviceCase {
    unsigned major, minor;
    bool guarded;
  };
  const DeviceCase devices[] = {
      {4, 0, true},   {4, 64, true},  {4, 255, true},  {5, 1, true},   {166, 0, true},
      {188, 7, true}, {5, 0, false},  {5, 2, false},   {136, 4, false}, {1, 3, false},
  };
  for (const DeviceCase& c : devices) {
    EXPECT_EQ(guard::isGuardedDevice(c.major, c.minor), c.guarded) << c.major << ":" << c.minor;
  }
}

struct Probe {
  ExitStatus status;
  std::string out;
  std::string report;
};

/// The probe on `paths`, started by the harness (so under the guard it puts
/// under every program), its report in the test directory.
Probe probe(const TempDir& dir, std::vector<std::string> arguments) {
  std::vector<std::string> args = {"--report", dir.file("guard.log")};
  args.insert(args.end(), arguments.begin(), arguments.end());
  CommandRun run(dir, args, FE5680A_DEVICE_GUARD_PROBE);
  const ExitStatus status = run.waitForExit(10s);
  return {status, run.out(), dir.read("guard.log")};
}

/// What the probe printed, as expected: each function on `path` gave `result`.
std::string everyCall(const std::string& path, const std::string& result) {
  std::string out;
  for (const std::string& function : kFunctions) out += function + " " + path + ": " + result + "\n";
  return out;
}

// Every open function, on a name of a port, a link to one, a link to /dev
// and a path that only leads there: each is refused before the open, each
// refusal is in the report, and the process fails with the guard's status.
TEST(DeviceGuard, RefusesEveryOpenOfAPortByAnyName) {
  TempDir dir;
  dir.symlink("COM1", "/dev/ttyS9999");
  dir.symlink("devices", "/dev");
  struct Case {
    std::string path;
    std::string resolved;
  };
  const std::vector<Case> cases = {
      {"/dev/ttyS9999", "/dev/ttyS9999"},
      {"/dev/ttyUSB9999", "/dev/ttyUSB9999"},
      {"/dev/ttyACM9999", "/dev/ttyACM9999"},
      {"/dev/../dev//./ttyS9999", "/dev/ttyS9999"},
      {dir.file("COM1"), "/dev/ttyS9999"},
      {"COM1", "/dev/ttyS9999"},
      {"devices/ttyUSB9999", "/dev/ttyUSB9999"},
  };
  for (const Case& c : cases) {
    const Probe run = probe(dir, {c.path});
    EXPECT_EQ(run.status, ExitStatus::exited(86)) << c.path << "\n" << run.out;
    EXPECT_EQ(run.out, everyCall(c.path, "EACCES")) << c.path;
    std::istringstream lines(run.report);
    std::string line;
    std::size_t count = 0;
    while (std::getline(lines, line)) {
      EXPECT_NE(line.find("refused: " + c.resolved + " is a device of this machine"),
                std::string::npos)
          << line;
      // The name as given: whole, or its last part beside a directory.
      const std::string last = c.path.substr(c.path.rfind('/') + 1);
      EXPECT_TRUE(line.find("(\"" + c.path + "\")") != std::string::npos ||
                  line.find("(\"" + last + "\")") != std::string::npos)
          << line;
      ++count;
    }
    EXPECT_EQ(count, kFunctions.size()) << c.path << "\n" << run.report;
    dir.remove("guard.log");
  }
}

// A port under a name of no port: the guard knows it by its device number.
// The stand-in is a node of the serial ports' major number with a minor no
// port has (4:1000000: no driver answers it, so even without the guard it
// would open nothing). Making it needs root.
TEST(DeviceGuard, RefusesAPortByItsDeviceNumber) {
  TempDir dir;
  if (::mknod(dir.file("stand-in").c_str(), S_IFCHR | 0600, ::makedev(4, 1000000)) != 0) {
    GTEST_SKIP() << "mknod: " << std::strerror(errno);
  }
  dir.symlink("COM1", dir.file("stand-in"));
  for (const std::string& path : {dir.file("stand-in"), std::string("COM1")}) {
    const Probe run = probe(dir, {path});
    EXPECT_EQ(run.status, ExitStatus::exited(86)) << path << "\n" << run.out;
    EXPECT_EQ(run.out, everyCall(path, "EACCES")) << path;
    EXPECT_NE(run.report.find("refused: device 4:1000000 is a device of this machine"),
              std::string::npos)
        << run.report;
    dir.remove("guard.log");
  }
}

// What is not a device of this machine opens as before, and the process
// keeps its own exit status.
TEST(DeviceGuard, LetsOtherFilesThrough) {
  TempDir dir;
  dir.write("FE5680A.CFG", "COM1\r\n10000000\r\n");
  dir.symlink("COM1", "FE5680A.CFG");
  for (const std::string& path : {dir.file("FE5680A.CFG"), std::string("COM1"), std::string("/dev/null")}) {
    const Probe run = probe(dir, {path});
    EXPECT_EQ(run.status, ExitStatus::exited(0)) << path << "\n" << run.out;
    EXPECT_EQ(run.out, everyCall(path, "ok")) << path;
    EXPECT_EQ(run.report, "") << path;
  }
}

// A port a test names as absent gets "not found" from the guard itself, not
// reported: so a test can show what the program does where a port is
// missing. Any other port is still refused.
TEST(DeviceGuard, PortNamedAsAbsentIsNotFound) {
  TempDir dir;
  Probe run = probe(dir, {"--absent", "/dev/ttyS9998:/dev/ttyS9999", "/dev/ttyS9999"});
  EXPECT_EQ(run.status, ExitStatus::exited(0)) << run.out;
  EXPECT_EQ(run.out, everyCall("/dev/ttyS9999", "ENOENT"));
  EXPECT_EQ(run.report, "");

  run = probe(dir, {"--absent", "/dev/ttyS9999", "/dev/ttyS999"});
  EXPECT_EQ(run.status, ExitStatus::exited(86)) << run.out;
  EXPECT_EQ(run.out, everyCall("/dev/ttyS999", "EACCES"));
}

// The harness's own look at the report: a refusal in a program it started
// fails the test that started it, and the look clears it.
TEST(DeviceGuard, HarnessFailsTheTestOfARefusedProgram) {
  TempDir dir;
  {
    CommandRun run(dir, {"/dev/ttyS9999"}, FE5680A_DEVICE_GUARD_PROBE);
    EXPECT_EQ(run.waitForExit(10s), ExitStatus::exited(86)) << run.out();
  }
  const ::testing::AssertionResult look = noDeviceOfThisMachineOpened();
  EXPECT_FALSE(look);
  EXPECT_NE(std::string(look.message()).find("open(\"/dev/ttyS9999\") refused"), std::string::npos)
      << look.message();
  EXPECT_TRUE(noDeviceOfThisMachineOpened());
}

}  // namespace
}  // namespace e2e
