// The Windows program (fe5680a.exe, run by Wine) against the simulator on
// Linux: Wine's COM1 is a fixed symbolic link (named in Wine's registry),
// which each test points at its own simulator. What reaches the device is
// read from the simulator's log; the program's output, errors and exit
// status must be those of the Linux program. scripts/run-windows-tests sets
// the environment below and runs this program; without it every test skips.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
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
                  R"({"time":"<time>","reference_hz":50255000,"word":"32F0B146","serial":"SN000001","frequency_hz":10000000.004565809,)"
                  R"("second_item":"LOCK=1 TEMP=40.0C VDC=15.0"})"
                  "\n",
                  "", 0},
        DeviceCase{"SetExponent", {"set", "10e6"}, {"S", "F=32F0B146SN000001", "S"}, kStatus + "\n", "", 0},
        DeviceCase{"StepUp", {"step", "1"}, {"S", "F=32F0B147SN000001", "S"},
                  "R=50255000.000000Hz F=32F0B147SN000001        10000000.016267 Hz 32F0B147 hex\n", "", 0},
        // Refused after the status query: nothing else is sent.
        DeviceCase{"SetOutOfRange", {"set", "30e6"}, {"S"}, "",
                  "Should be in the range of 0Hz to 25127499.988299Hz\n", 1}),
    CaseName());

// A status that is not the device's form is dropped once the line has been
// quiet for 50 ms and asked for again, through the Windows port's timed
// reads: the item behind the change's "OK", a word in lower case.
// --help and the hints speak of Windows: a COM port and the manual beside
// the .exe, not a device file and a manual page.
TEST_F(WindowsSmoke, HelpAndHintsNameWindowsThings) {
  const CommandResult help = runCommand(exe({"--help"}), 60s, setup_->wine);
  EXPECT_EQ(help.status, ExitStatus::exited(0)) << help.err;
  EXPECT_NE(help.out.find("(e.g. COM5)"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("see manual.txt"), std::string::npos) << help.out;
  for (const char* posix : {"/dev/", "fe5680a(1)"}) EXPECT_EQ(help.out.find(posix), std::string::npos) << posix;
  const CommandResult missing = runCommand(exe({"--config", "missing.cfg", "status"}), 60s, setup_->wine);
  EXPECT_EQ(missing.status, ExitStatus::exited(53)) << missing.err;
  EXPECT_NE(missing.err.find("--port COM5"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.err.find("/dev/"), std::string::npos) << missing.err;
}

TEST_F(WindowsSmoke, StatusNotInTheDevicesFormIsAskedForAgain) {
  ASSERT_TRUE(device({"--fault", "extra-item"}));
  CommandResult word = runCommand(exe({"word", "2ABB5362"}), 60s, setup_->wine);
  EXPECT_EQ(word.status, ExitStatus::exited(0)) << word.err;
  EXPECT_EQ(word.out, "R=50255000.000000Hz F=2ABB5362SN000001         8388607.998088 Hz 2ABB5362 hex\n");
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=2ABB5362SN000001", "S", "S"}));
  sim_.reset();
  dir_.remove("sim.log");
  ASSERT_TRUE(device({"--fault", "lowercase-word"}));
  CommandResult status = runCommand(exe({"status"}), 60s, setup_->wine);
  EXPECT_EQ(status.status, ExitStatus::exited(5));
  EXPECT_EQ(status.out, "");
  EXPECT_EQ(status.err,
            "Error 5 at pgm-ctr: queryStatus (status reply has no word of 8 digits 0-9 or A-F in characters 23 to 30: "
            "'32f0b146'; \"S\" sent 3 times)\n");
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "S", "S"}));
}

// A backup file written by the Windows program (replaced whole) and given
// back from the file and from standard input, bytes above 127 included.
TEST_F(WindowsSmoke, BackupAndRestoreThroughAFileAndStandardInput) {
  ASSERT_TRUE(device({"--word", "1234ABCD", "--serial", "A\"B\\ \xe9"}));
  dir_.write("backup.json", "earlier");
  const CommandResult backup = runCommand(exe({"backup", "backup.json"}), 60s, setup_->wine);
  ASSERT_EQ(backup.status, ExitStatus::exited(0)) << backup.err;
  const std::string object = dir_.read("backup.json");
  EXPECT_NE(object.find(R"(,"reference_hz":50255000,"word":"1234ABCD","serial":"A\"B\\ \u00e9  "})"
                        "\n"),
            std::string::npos)
      << object;
  ASSERT_EQ(runCommand(exe({"set", "10e6"}), 60s, setup_->wine).status, ExitStatus::exited(0));
  const CommandResult restore = runCommand(exe({"restore", "backup.json"}), 60s, setup_->wine);
  EXPECT_EQ(restore.status, ExitStatus::exited(0)) << restore.err;
  EXPECT_EQ(restore.out, "R=50255000.000000Hz F=1234ABCDA\"B\\ ?           3573944.488064 Hz 1234ABCD hex\n");
  ASSERT_EQ(runCommand(exe({"set", "10e6"}), 60s, setup_->wine).status, ExitStatus::exited(0));
  std::string line = "'" + setup_->wine;
  line += "' '" + setup_->exe + "' restore - <backup.json";
  const CommandResult fromInput = runCommand({"-c", line}, 60s, "/bin/bash");
  EXPECT_EQ(fromInput.status, ExitStatus::exited(0)) << fromInput.err;
  const std::vector<std::string> log = simLog();
  ASSERT_GE(log.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 7, log.end()),
            (std::vector<std::string>{"S", "R=50255000.000000", "S", "F=32F0B146A\"B\\\\ \\xe9  ", "S",
                                      "F=1234ABCDA\"B\\\\ \\xe9  ", "S"}));
}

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

// A configuration and a log in a folder whose name no one code page holds:
// opened as named, on the command line as in the file system.
TEST_F(WindowsSmoke, PathsOutsideTheCodePageAreOpened) {
  ASSERT_TRUE(device());
  const std::string folder = "uni-\u0141\u00f3d\u017a-\u65e5\u672c";  // uni-Łódź-日本
  std::filesystem::create_directory(dir_.file(folder));
  dir_.write(folder + "/FE5680A.CFG", kDefaultConfig);
  // Wine's drive Z: is the root of the Unix file system.
  std::string windowsFolder = "Z:" + dir_.file(folder);
  std::replace(windowsFolder.begin(), windowsFolder.end(), '/', '\\');
  // Wine takes the arguments from Unix in the locale's character set.
  ::setenv("LC_ALL", "C.UTF-8", 1);
  CommandResult result = runCommand(exe({"--config", windowsFolder + "\\FE5680A.CFG", "--log",
                                         windowsFolder + "\\session.log", "status"}),
                                    60s, setup_->wine);
  ::unsetenv("LC_ALL");
  EXPECT_EQ(result.status, ExitStatus::exited(0)) << result.err;
  EXPECT_EQ(result.out, kStatus + "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(simLog(), std::vector<std::string>{"S"});
  const std::string log = dir_.read(folder + "/session.log");
  EXPECT_NE(log.find("S"), std::string::npos) << log;
  EXPECT_NE(log.find("32F0B146"), std::string::npos) << log;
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
  EXPECT_EQ(result.err.find("Press any key"), std::string::npos) << result.err;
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

// Keys whose console events carry no character (Wine in a terminal gives
// Esc so): the device hears what it hears from the Linux program. Esc
// clears a typed line, and stops a line that runs for ever (which is then
// typed again).
TEST_F(WindowsSmoke, EscClearsTheLineAndStopsARunningOneAsOnLinux) {
  struct Step {
    std::string keys;
    bool waitForStatus;  ///< the keys end with a command that queries the status
  };
  const std::vector<Step> steps = {
      {"F", false}, {"1 +", false}, {"\x1b", false}, {"2 +\r", true},
      {"F", false}, {"BEGIN 1 UNTIL\r", false}, {"\x1b", false}, {"3 +\r", true},
  };
  const auto run = [&](const std::string& path, const std::vector<std::string>& arguments) {
    ProgramOptions options;
    options.path = path;
    options.arguments = arguments;
    Program& program = startProgram(options);
    const auto statusRows = [&program] {
      int rows = 0;
      for (const std::string& row : program.screen().scrolledOff()) rows += row.ends_with(" hex") ? 1 : 0;
      for (const std::string& row : program.screen().rows()) rows += row.ends_with(" hex") ? 1 : 0;
      return rows;
    };
    int expected = 2;
    EXPECT_TRUE(program.waitUntil([&] { return statusRows() >= expected; }, 60s, "the start-up"));
    const auto screenNow = [&program] {
      std::string all;
      for (const std::string& row : program.screen().rows()) all += row + "\n";
      const Position at = program.screen().cursor();
      return all + std::to_string(at.row) + "," + std::to_string(at.column);
    };
    for (const Step& step : steps) {
      const std::string before = screenNow();
      program.type(step.keys);
      if (step.waitForStatus) {
        ++expected;
        EXPECT_TRUE(program.waitUntil([&] { return statusRows() >= expected; }, 30s, "a status line"))
            << step.keys;
      } else {
        // Each key on its own, once the program has shown that it took the
        // one before: an Esc that is not taken as the start of a key
        // sequence with the keys after it (a loaded machine under Wine can
        // hand over console events late, and together), a line that runs
        // before the Esc comes.
        EXPECT_TRUE(program.waitUntil([&] { return screenNow() != before; }, 30s, "the keys' echo"))
            << visible(step.keys);
        program.pumpFor(300ms);
      }
    }
    program.type("Q");
    EXPECT_EQ(program.waitForExit(30s), ExitStatus::exited(0)) << program.dump();
    std::vector<std::string> sent = simLog();
    sim_.reset();
    dir_.remove("sim.log");
    return sent;
  };
  ASSERT_TRUE(device());
  const std::vector<std::string> windows = run(setup_->wine, {setup_->exe});
  ASSERT_TRUE(device());
  const std::vector<std::string> linux = run(programPath(), {});
  EXPECT_EQ(windows, linux);
  // The start-up, then 2 + (10000002 Hz, not 1 + 2 +), then 3 + alone.
  ASSERT_EQ(linux.size(), 7u);
  EXPECT_EQ(linux[3], "F=32F0B1F1SN000001");
}

// The line Wine makes of the DCB the program sets, seen on the simulator's
// pseudo-terminal: 9600 8N1 without flow control, and XON/XOFF characters
// of their own even where the port held one character for both (which real
// drivers refuse to be given back). At the end the port is as found.
TEST_F(WindowsSmoke, ThePortIsSetAsTheDeviceWantsAndLeftAsFound) {
  ASSERT_TRUE(device());
  // Held open by the test, the pseudo-terminal keeps these settings between
  // the program's opens.
  const int line = ::open(dir_.file("COM1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(line, 0);
  termios found{};
  ASSERT_EQ(::tcgetattr(line, &found), 0);
  found.c_cc[VSTART] = 0;
  found.c_cc[VSTOP] = 0;
  found.c_iflag |= IXON | IXOFF;
  found.c_cflag |= CRTSCTS | PARENB;
  ::cfsetispeed(&found, B115200);
  ::cfsetospeed(&found, B115200);
  ASSERT_EQ(::tcsetattr(line, TCSANOW, &found), 0);
  ProgramOptions options;
  options.path = setup_->wine;
  options.arguments = {setup_->exe};
  Program& program = startProgram(options);
  EXPECT_TRUE(program.waitUntil([&] { return simLog().size() >= 3; }, 60s, "the start-up"));
  termios set{};
  ASSERT_EQ(::tcgetattr(line, &set), 0);
  EXPECT_EQ(set.c_cc[VSTART], 0x11);
  EXPECT_EQ(set.c_cc[VSTOP], 0x13);
  EXPECT_EQ(::cfgetospeed(&set), static_cast<speed_t>(B9600));
  EXPECT_EQ(::cfgetispeed(&set), static_cast<speed_t>(B9600));
  EXPECT_EQ(set.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(set.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(set.c_iflag & (IXON | IXOFF), 0u);
  program.type("Q");
  EXPECT_EQ(program.waitForExit(30s), ExitStatus::exited(0)) << program.dump();
  termios after{};
  ASSERT_EQ(::tcgetattr(line, &after), 0);
  ::close(line);
  EXPECT_EQ(after.c_cc[VSTART], 0);
  EXPECT_EQ(after.c_cc[VSTOP], 0);
  EXPECT_EQ(::cfgetospeed(&after), static_cast<speed_t>(B115200));
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=32F0B146SN000001", "S"}));
}

// A fatal error (std::exit deep in the start-up) hands the console back as
// well: the port named in FE5680A.CFG leads nowhere. Started from a
// terminal, the program does not wait for a key to close a window.
TEST_F(WindowsSmoke, AFatalErrorHandsTheConsoleBack) {
  writeConfig("COM2\r\n10000000\r\n");
  ProgramOptions options;
  options.path = setup_->wine;
  options.arguments = {setup_->exe};
  Program& program = startProgram(options);
  EXPECT_EQ(program.waitForExit(60s), ExitStatus::exited(68));
  EXPECT_TRUE(program.screen().contains("Error 68 at pgm-ctr")) << program.dump();
  EXPECT_FALSE(program.screen().contains("Press any key")) << program.dump();
  EXPECT_EQ(program.cursor().column, 1) << program.dump();
}

// Output that is no console ends as the Linux program ends it: the colours
// reset and a fresh line, so that whatever is written next (a shell's
// prompt, the next part of a log) starts clean. Keys from nowhere: the
// start-up, then the end of input ends the program as Q does.
TEST_F(WindowsSmoke, OutputThatIsNoConsoleEndsAsOnLinux) {
  const auto run = [&](const std::string& path, std::vector<std::string> arguments) {
    EXPECT_TRUE(device());
    CommandResult result = runCommand(std::move(arguments), 60s, path);
    EXPECT_EQ(result.status, ExitStatus::exited(0)) << result.err;
    EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=32F0B146SN000001", "S"}));
    sim_.reset();
    dir_.remove("sim.log");
    return result.out;
  };
  const std::string windows = run(setup_->wine, exe({}));
  const std::string linux = run(programPath(), {});
  // From the last status line on: the documents' addresses above it differ.
  // A poll that the end of input overtakes puts the cursor in column 1 once
  // more (seen under Wine, where a thread of its own reads the keys): the
  // same place, written twice.
  const auto ending = [](const std::string& out) {
    std::string tail = out.substr(out.rfind("32F0B146 hex"));
    for (std::size_t twice; (twice = tail.find("\x1b[1G\x1b[1G")) != std::string::npos;) tail.erase(twice, 4);
    return tail;
  };
  ASSERT_NE(linux.rfind("32F0B146 hex"), std::string::npos) << linux;
  ASSERT_NE(windows.rfind("32F0B146 hex"), std::string::npos) << windows;
  EXPECT_EQ(ending(windows), ending(linux));
  EXPECT_TRUE(linux.ends_with("\x1b[0m")) << linux;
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
  EXPECT_NE(text.find("[  PASSED  ] 6 tests."), std::string::npos) << text;
  EXPECT_EQ(text.find("SKIPPED"), std::string::npos) << text;
}

}  // namespace
}  // namespace e2e
