// The Windows program (fe5680a.exe, run by Wine) against the simulator on
// Linux: Wine's COM1 is a fixed symbolic link (named in Wine's registry),
// which each test points at its own simulator. What reaches the device is
// read from the simulator's log; the program's output, errors and exit
// status must be those of the Linux program. scripts/run-windows-tests sets
// the environment below and runs this program; without it every test skips.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/screens.h"
#include "tests/harness.h"

namespace e2e {
namespace {

/// The environment that names Wine, the .exe and the link Wine's COM1 is.
struct WineSetup {
  std::string wine;
  std::string exe;
  std::string com1;
};

std::optional<WineSetup> wineSetup() {
  const char* wine = std::getenv("FE5680A_WINE");
  const char* exe = std::getenv("FE5680A_WINDOWS_EXE");
  const char* com1 = std::getenv("FE5680A_WINE_COM1");
  if (wine == nullptr || exe == nullptr || com1 == nullptr) return std::nullopt;
  return WineSetup{wine, exe, com1};
}

const std::string kStatus =
    "R=50255000.000000Hz F=32F0B146SN000001        10000000.004566 Hz 32F0B146 hex";

class WindowsSmoke : public EndToEnd {
 protected:
  void SetUp() override {
    setup_ = wineSetup();
    if (!setup_) GTEST_SKIP() << "FE5680A_WINE, FE5680A_WINDOWS_EXE and FE5680A_WINE_COM1 unset";
    ASSERT_TRUE(onlyComOneIsMapped());
  }

  /// Wine maps this machine's own ports (/dev/ttyS0 ...) at every start of
  /// its server; scripts/wine-setup takes those links away. Before anything
  /// runs: COM1 must lead to the tests' link, and no other port be left.
  ::testing::AssertionResult onlyComOneIsMapped() const {
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix == nullptr) return ::testing::AssertionFailure() << "WINEPREFIX unset";
    const std::filesystem::path devices = std::filesystem::path(prefix) / "dosdevices";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(devices, error)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with("com")) continue;
      const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
      if (name != "com1" || target != setup_->com1) {
        return ::testing::AssertionFailure()
               << "Wine maps " << name << " to " << target << " (run scripts/run-windows-tests)";
      }
    }
    if (error) return ::testing::AssertionFailure() << devices << ": " << error.message();
    return ::testing::AssertionSuccess();
  }

  /// FE5680A.CFG naming COM1, the simulator there, Wine's COM1 led to it.
  [[nodiscard]] bool device(std::vector<std::string> simOptions = {}) {
    writeConfig();
    if (!startSimulator(std::move(simOptions))) return false;
    const std::string next = setup_->com1 + ".next";
    std::remove(next.c_str());
    // Replaced in one step, so that Wine never finds the name missing.
    if (::symlink(dir_.file("COM1").c_str(), next.c_str()) != 0 ||
        std::rename(next.c_str(), setup_->com1.c_str()) != 0) {
      ADD_FAILURE() << "cannot link " << setup_->com1 << " to the simulator";
      return false;
    }
    return true;
  }

  /// The .exe's arguments for Wine.
  std::vector<std::string> exe(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), setup_->exe);
    return arguments;
  }

  std::optional<WineSetup> setup_;
};

class WindowsCommands : public WindowsSmoke, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(WindowsCommands, SendWhatTheCommandNeedsAndPrintWhatLinuxPrints) {
  const DeviceCase& c = GetParam();
  ASSERT_TRUE(device());
  // Wine's first start in a test may take a while on a loaded machine.
  CommandResult result = runCommand(exe(c.arguments), 60s, setup_->wine);
  EXPECT_EQ(simLog(), c.sent);
  // The time of the status query, as Linux writes it: "2026-12-25T14:31:58.373Z".
  static const std::regex kTime(R"("time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z")");
  EXPECT_EQ(std::regex_replace(result.out, kTime, R"("time":"<time>")"), c.out);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.status, ExitStatus::exited(c.status));
}

INSTANTIATE_TEST_SUITE_P(
    Wine, WindowsCommands,
    ::testing::Values(
        DeviceCase{"Status", {"status"}, {"S"}, kStatus + "\n", "", 0},
        DeviceCase{"JsonStatus", {"--json", "status"}, {"S"},
                  R"({"time":"<time>","reference_hz":50255000,"word":"32F0B146","serial":"SN000001","frequency_hz":10000000.004565809})"
                  "\n",
                  "", 0},
        DeviceCase{"SetExponent", {"set", "10e6"}, {"S", "F=32F0B146SN000001", "S"}, kStatus + "\n", "", 0},
        DeviceCase{"StepUp", {"step", "1"}, {"S", "F=32F0B147SN000001", "S"},
                  "R=50255000.000000Hz F=32F0B147SN000001        10000000.016267 Hz 32F0B147 hex\n", "", 0},
        // Refused after the status query: nothing else is sent.
        DeviceCase{"SetOutOfRange", {"set", "30e6"}, {"S"}, "",
                  "Should be in the range of 0Hz to 25127499.988299Hz\n", 1}),
    CaseName());

// Replies that come a character at a time, as at 9600 baud, and one that
// comes only after a second: read as the Linux program reads them.
TEST_F(WindowsSmoke, RepliesAtTheDevicesPaceAreReadWhole) {
  for (const std::vector<std::string>& pace : {std::vector<std::string>{"--pace"},
                                               std::vector<std::string>{"--delay-ms", "1000"}}) {
    SCOPED_TRACE(pace.front());
    ASSERT_TRUE(device(pace));
    CommandResult result = runCommand(exe({"step", "1"}), 60s, setup_->wine);
    EXPECT_EQ(result.status, ExitStatus::exited(0)) << result.err;
    EXPECT_EQ(result.out, "R=50255000.000000Hz F=32F0B147SN000001        10000000.016267 Hz 32F0B147 hex\n");
    EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=32F0B147SN000001", "S"}));
    sim_.reset();
    dir_.remove("sim.log");
  }
}

// A port that is not there: error 68 with Windows' own words, nothing sent
// anywhere (the simulator stays at COM1 and hears nothing). Not COM5 or the
// numbers after it: Wine gives those to this machine's own ports
// (/dev/ttyS0 ...) at each of its starts, and a test must never be one
// mistake away from opening one.
TEST_F(WindowsSmoke, PortThatIsNotThereIsError68InWords) {
  ASSERT_TRUE(device());
  CommandResult result = runCommand(exe({"--port", "COM200", "status"}), 60s, setup_->wine);
  EXPECT_EQ(result.status, ExitStatus::exited(68));
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("Error 68 at pgm-ctr: openDeviceLink (COM200: "), std::string::npos)
      << result.err;
  EXPECT_EQ(simLog(), std::vector<std::string>{});
}

// The interactive program in a terminal: the start-up, one key, Q. That a
// second program finds the port in use is Windows' own lock (the exclusive
// open), which Wine does not keep: measured, a second run opened COM1 and
// sent its "S". It is not tested here.
TEST_F(WindowsSmoke, InteractiveStartAKeyAndQuit) {
  ASSERT_TRUE(device());
  ProgramOptions options;
  options.path = setup_->wine;
  options.arguments = {setup_->exe};
  Program& program = startProgram(options);
  // Wine's console draws the screen in its own bytes, so the status lines
  // are counted on the screen, not in the output.
  const auto statusRows = [&program] {
    int rows = 0;
    for (const std::string& row : program.screen().rows()) rows += row.ends_with(" hex") ? 1 : 0;
    return rows;
  };
  ASSERT_TRUE(program.waitUntil([&] { return statusRows() >= 2; }, 60s, "the start-up's two status lines"));
  // The screen of the Linux program, line for line, but for the documents'
  // addresses: those of the zip, beside the .exe.
  app::Credits besideTheProgram = app::installedCredits();
  besideTheProgram.DocDir.clear();
  std::vector<std::string> expected = app::titleLines(app::buildInfo(), besideTheProgram);
  for (const app::ScreenLine& line : app::helpScreen(besideTheProgram)) {
    expected.push_back(std::string(line.column > 1 ? static_cast<std::size_t>(line.column - 1) : 0, ' ') +
                       line.text);
  }
  ASSERT_EQ(expected.size(), 17u);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    std::string want = expected[i];
    want.erase(want.find_last_not_of(' ') + 1);
    EXPECT_EQ(program.screen().row(static_cast<int>(i) + 1), want) << "row " << i + 1 << "\n" << program.dump();
  }
  EXPECT_TRUE(statusLineAt(program.screen(), 18));
  EXPECT_TRUE(statusLineAt(program.screen(), 19));
  program.type("]");
  ASSERT_TRUE(program.waitUntil([&] { return statusRows() >= 3; }, 30s, "the status line after ]"));
  EXPECT_TRUE(program.screen().contains("32F0B147 hex")) << program.dump();
  program.type("Q");
  EXPECT_EQ(program.waitForExit(30s), ExitStatus::exited(0));
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=32F0B146SN000001", "S", "F=32F0B147SN000001", "S"}));
  // The documents are those beside the .exe in the zip.
  EXPECT_TRUE(program.screen().contains("For FE-5680A operators <README.txt beside fe5680a.exe>"))
      << program.dump();
  // The console is handed back on a fresh line. (Its colours come back in
  // the console, OwnConsole.ModesAndColoursComeBack; Wine's console shows
  // a colour only once characters are written in it.)
  EXPECT_EQ(program.cursor().column, 1) << program.dump();
}

// A fatal error (std::exit deep in the start-up) hands the console back as
// well: the port named in FE5680A.CFG leads nowhere.
TEST_F(WindowsSmoke, AFatalErrorHandsTheConsoleBack) {
  writeConfig("COM2\r\n10000000\r\n");
  ProgramOptions options;
  options.path = setup_->wine;
  options.arguments = {setup_->exe};
  Program& program = startProgram(options);
  EXPECT_EQ(program.waitForExit(60s), ExitStatus::exited(68));
  EXPECT_TRUE(program.screen().contains("Error 68 at pgm-ctr")) << program.dump();
  EXPECT_EQ(program.cursor().column, 1) << program.dump();
}

// The Windows console layer's own tests that need a console: Wine makes
// one for a program on a terminal, never under ctest's pipes (where they
// skip).
TEST_F(WindowsSmoke, ConsoleTestsRunOnAConsole) {
  const std::string exe = setup_->exe;
  const std::string tests = exe.substr(0, exe.rfind('/') + 1) + "platform/platform_tests.exe";
  ProgramOptions options;
  options.path = setup_->wine;
  options.arguments = {tests, "--gtest_filter=OwnConsole.*", "--gtest_color=no"};
  Program& program = startProgram(options);
  EXPECT_EQ(program.waitForExit(60s), ExitStatus::exited(0)) << program.dump();
  std::string text;
  for (const std::string& row : program.screen().scrolledOff()) text += row + "\n";
  for (const std::string& row : program.screen().rows()) text += row + "\n";
  EXPECT_NE(text.find("[  PASSED  ] 4 tests."), std::string::npos) << text;
  EXPECT_EQ(text.find("SKIPPED"), std::string::npos) << text;
}

}  // namespace
}  // namespace e2e
