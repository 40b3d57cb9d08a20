#pragma once
// End-to-end test harness: runs the program on a pseudo-terminal of 25x80,
// against the device simulator, and reads the screen back through a terminal
// emulator (libvterm), the way an operator would see it.
//
// Every wait has a time limit. A wait that runs out fails the running test
// itself (with a dump of all 25 rows, the pen, the cursor and the last output
// bytes) and returns false, so callers may ASSERT_TRUE on it to stop early.
// Destructors kill and reap whatever is still running: nothing outlives a test.

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/screens.h"

namespace e2e {

using Millis = std::chrono::milliseconds;
using namespace std::chrono_literals;

/// Paths of the binaries under test, fixed at build time.
std::string programPath();
std::string simulatorPath();
/// The device guard library (device_guard.cpp), which every process the
/// harness starts gets under it: an open of a serial port or a console of
/// this machine is refused and reported to this test process.
std::string deviceGuardPath();

/// Success when no program this process started was refused a device since
/// the last look; otherwise a failure with the guard's report (which is
/// then cleared). EndToEnd's TearDown and the end of the test program look.
::testing::AssertionResult noDeviceOfThisMachineOpened();

/// The configuration most tests start with.
inline constexpr std::string_view kDefaultConfig = "COM1\r\n10000000\r\n";

// ---------------------------------------------------------------- files

/// A fresh directory under /tmp (mkdtemp); removed with all its content when
/// destroyed. Names given to the members are relative to it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// path() + "/" + name.
  std::string file(std::string_view name) const;
  /// Writes the bytes exactly (replacing any file or link of that name).
  void write(std::string_view name, std::string_view bytes) const;
  /// Content of a file; empty when it does not exist.
  std::string read(std::string_view name) const;
  /// True when the name exists, a dangling symbolic link included.
  bool exists(std::string_view name) const;
  /// Makes `name` a symbolic link to `target` (replacing what was there).
  void symlink(std::string_view name, std::string_view target) const;
  void remove(std::string_view name) const;

 private:
  std::string path_;
};

/// A copy of the program at `name` in `dir` (directories made on the way),
/// the way an install puts it: a file of its own outside the build tree.
/// Gives its path; empty, with the test failed, when the copy fails.
std::string installedCopy(const TempDir& dir, std::string_view name = "bin/fe5680a");

// ------------------------------------------------------- process results

/// How a process ended, or that it had not ended yet.
struct ExitStatus {
  enum class Kind { Exited, Signalled, Running };
  Kind kind = Kind::Running;
  int value = 0;  ///< the exit code, or the signal number

  static ExitStatus exited(int code) { return {Kind::Exited, code}; }
  static ExitStatus signalled(int signal) { return {Kind::Signalled, signal}; }
  static ExitStatus fromWaitStatus(int status);
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};
std::string describe(const ExitStatus& status);
void PrintTo(const ExitStatus& status, std::ostream* out);

/// The terminal settings tests compare before and after a run.
struct TermSettings {
  tcflag_t iflag = 0, oflag = 0, cflag = 0, lflag = 0;
  std::array<cc_t, NCCS> cc{};

  static TermSettings of(const termios& t);
  friend bool operator==(const TermSettings&, const TermSettings&) = default;
};
std::string describe(const TermSettings& settings);
void PrintTo(const TermSettings& settings, std::ostream* out);

// ------------------------------------------------------------ the screen

/// 1-based screen position.
struct Position {
  int row = 0;
  int column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};
void PrintTo(const Position& position, std::ostream* out);

/// colourAt() and friends give a palette index 0..15, or one of these.
inline constexpr int kDefaultColour = -1;  ///< no colour was ever set
inline constexpr int kOtherColour = -2;    ///< outside the 16-colour palette

/// The program's 16-colour text palette (PC order) from an ANSI colour index
/// (SGR 30-37 give 0-7, SGR 90-97 give 8-15): 0→0 1→4 2→2 3→6 4→1 5→5 6→3
/// 7→7, and the bright half likewise plus 8. The mapping is its own inverse.
int pcColourFromAnsi(int ansiIndex);

/// A 25-row, 80-column terminal emulator fed with a program's output bytes.
class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  Screen();
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  /// Interprets output bytes. Answers the terminal owes (e.g. to a cursor
  /// position request) go to the sink set with answerTo().
  void feed(std::string_view bytes);
  void answerTo(std::function<void(std::string_view)> sink);

  /// Row text, one character per column: 80 characters, blanks included.
  std::string rowFull(int row) const;
  /// Row text with trailing blanks removed.
  std::string row(int row) const;
  /// All 25 rows, trailing blanks removed.
  std::vector<std::string> rows() const;
  /// The full rows from `row` to the bottom, concatenated: a text the
  /// terminal wrapped at column 80 reads contiguously here.
  std::string textFrom(int row) const;
  /// True when `text` stands on the screen, within a row or wrapped.
  bool contains(std::string_view text) const;
  /// First row (from `from` down) whose text starts with `prefix`.
  std::optional<int> findRowStartingWith(std::string_view prefix, int from = 1) const;
  /// Last row whose text starts with `prefix`.
  std::optional<int> findLastRowStartingWith(std::string_view prefix) const;
  /// Rows pushed off the top by scrolling, oldest first, blanks trimmed.
  const std::vector<std::string>& scrolledOff() const { return scrolledOff_; }

  /// Palette index of a cell's foreground / background colour.
  int colourAt(int row, int column) const;
  int backgroundAt(int row, int column) const;
  /// The colours the next written character would get.
  int penColour() const;
  int penBackground() const;
  Position cursor() const;

  /// All 25 rows numbered, the cursor and the pen: for failure messages.
  std::string dump() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<std::string> scrolledOff_;
  friend struct ScreenCallbacks;
};

/// The lines of `text`, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

/// Control bytes made visible (\r, \n, \x1b ...), for messages.
std::string visible(std::string_view bytes);

// ------------------------------------------------------------- processes

/// The device simulator, linked into a test directory.
class Simulator {
 public:
  /// Nothing runs until start().
  Simulator(const TempDir& dir, std::vector<std::string> options = {},
            std::string linkName = "COM1");
  ~Simulator();  ///< stop()s if still running
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  /// Runs `fe5680a-sim --link DIR/<linkName> --log DIR/sim.log <options>`
  /// and waits until the link exists (the simulator makes it when ready).
  /// On failure the test fails with the simulator's messages.
  [[nodiscard]] bool start(Millis timeout = 5s);
  /// SIGTERM, wait (SIGKILL after 3 s), reap. Gives how it ended; the
  /// status recorded when the simulator ended on its own, if it did.
  ExitStatus stop();
  bool running();
  pid_t pid() const { return pid_; }

  std::string linkPath() const;
  /// The command lines it received, as its log holds them.
  std::vector<std::string> log() const;
  /// What it printed on stdout and stderr.
  std::string messages() const;

 private:
  const TempDir& dir_;
  std::vector<std::string> options_;
  std::string linkName_;
  pid_t pid_ = -1;
  std::optional<ExitStatus> ended_;
};

/// Where the program's standard input comes from. Output always goes to
/// the pseudo-terminal.
enum class Input {
  Terminal,  ///< the pseudo-terminal: type() sends keys
  Pipe,      ///< a pipe: writeInput()/closeInput(); `input` written at start
  File,      ///< a file in the test directory holding `input`
};

struct ProgramOptions {
  std::string path = programPath();
  std::vector<std::string> arguments;  ///< none for the program itself
  Input input = Input::Terminal;
  std::string input_bytes;          ///< for Pipe and File
  bool close_input = true;          ///< Pipe: close after writing input_bytes
  std::string initial_screen;       ///< fed to the emulator before any output
  /// Runs in the child right before exec, after its descriptors are set up:
  /// to close or replace some of them. Only async-signal-safe calls.
  std::function<void()> in_child;
};

/// One run of a program on a fresh pseudo-terminal of 25 rows and 80
/// columns, TERM=xterm, working directory = the test directory.
class Program {
 public:
  /// Starts at once. The terminal settings are recorded before the program
  /// runs (it waits for that before exec).
  Program(const TempDir& dir, ProgramOptions options = {});
  ~Program();  ///< SIGKILLs and reaps if still running
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  const Screen& screen() const { return screen_; }
  std::string row(int r) const { return screen_.row(r); }
  std::string rowFull(int r) const { return screen_.rowFull(r); }
  int colourAt(int r, int c) const { return screen_.colourAt(r, c); }
  Position cursor() const { return screen_.cursor(); }
  /// Every byte the program wrote to the terminal, in order.
  const std::string& output() const { return output_; }

  /// Sends bytes as typed keys (to the terminal, whatever Input is).
  void type(std::string_view keys);
  /// For Input::Pipe.
  void writeInput(std::string_view bytes);
  void closeInput();
  void signal(int signalNumber);
  /// The path of the program's terminal (the pseudo-terminal's slave side),
  /// for another process that writes to the same screen.
  std::string terminalPath() const;

  /// Takes in output for the given time, without expecting anything.
  void pumpFor(Millis duration);
  /// Wait until `text` stands on the screen.
  [[nodiscard]] bool waitForText(std::string_view text, Millis timeout = 5s);
  /// Wait until the predicate holds; `what` names it in the failure.
  [[nodiscard]] bool waitUntil(const std::function<bool()>& predicate, Millis timeout,
                               std::string_view what);
  /// Wait until no output arrived for `quiet`.
  [[nodiscard]] bool waitForIdle(Millis quiet = 300ms, Millis timeout = 5s);
  /// Status lines written so far, counted in the output: each ends with
  /// " hex" and a line end, which no other text of the program does.
  size_t statusLinesWritten() const;
  /// Wait until at least `count` status lines have been written: a command
  /// has run to its end once the status line that closes it is out.
  [[nodiscard]] bool waitForStatusLines(size_t count, Millis timeout = 5s);
  /// Wait until the program ended and its output is read to the end; the
  /// settings after the run are recorded then. Running on time-out.
  ExitStatus waitForExit(Millis timeout = 5s);
  bool running();
  pid_t pid() const { return pid_; }

  const TermSettings& termiosBefore() const { return before_; }
  /// Recorded when the program ended (termiosNow() before that).
  TermSettings termiosAfter() const;
  TermSettings termiosNow() const;

  /// Extra text for failure messages (the fixture adds the simulator log).
  void addDiagnostics(std::function<std::string()> extra) { diagnostics_ = std::move(extra); }
  std::string dump() const;

 private:
  /// Reads what is available, waiting at most `wait`. False once the
  /// terminal reports the program's side closed.
  bool pump(Millis wait);
  void reap(bool block);
  void failWith(std::string_view what);

  Screen screen_;
  std::string output_;
  std::function<std::string()> diagnostics_;
  int master_ = -1;
  int inputPipe_ = -1;
  pid_t pid_ = -1;
  bool masterClosed_ = false;
  std::optional<ExitStatus> exit_;
  TermSettings before_;
  std::optional<TermSettings> after_;
  std::chrono::steady_clock::time_point lastOutput_;
};

// ------------------------------------------ handing the screen back at the end

/// What a run wrote before it handed its screen back: everything in front of
/// the last SGR 0 ("\x1b[0m"), which the program writes for nothing else;
/// the whole output when there is none.
std::string_view outputBeforeHandBack(std::string_view output);

/// True when `output` leaves the terminal in bracketed paste mode: its last
/// "\x1b[?2004h" comes after its last "\x1b[?2004l".
bool bracketedPasteOn(std::string_view output);

/// The screen as the program left it before handing it back (what
/// outputBeforeHandBack gives, on a fresh emulator).
std::unique_ptr<Screen> screenBeforeHandBack(const Program& run);

/// The run handed its screen back as a terminal that outlives it needs:
/// the output ends with SGR 0, then a line end exactly when the cursor was
/// not in column 1 before; bracketed paste is off; the pen is the terminal's
/// default again and the cursor in column 1.
::testing::AssertionResult handedBackCleanly(const Program& run);

// ------------------------------------------------- runs without a terminal

/// One run of a program without a terminal, as from cron or a script:
/// standard input /dev/null, stdout and stderr into pipes of their own, a
/// session of its own (no controlling terminal), working directory = the
/// test directory.
class CommandRun {
 public:
  /// Starts at once.
  CommandRun(const TempDir& dir, std::vector<std::string> arguments,
             std::string path = programPath());
  ~CommandRun();  ///< SIGKILLs and reaps if still running
  CommandRun(const CommandRun&) = delete;
  CommandRun& operator=(const CommandRun&) = delete;

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  void signal(int signalNumber);
  /// Wait until stdout holds at least `lines` line ends.
  [[nodiscard]] bool waitForOutLines(size_t lines, Millis timeout = 5s);
  /// Wait until the program ended and both pipes are read to their end.
  /// Running on time-out (the test has failed then).
  ExitStatus waitForExit(Millis timeout = 10s);

  void addDiagnostics(std::function<std::string()> extra) { diagnostics_ = std::move(extra); }
  std::string dump() const;

 private:
  void pump(Millis wait);
  void reap(bool block);

  std::string out_, err_;
  int outPipe_ = -1, errPipe_ = -1;
  pid_t pid_ = -1;
  std::optional<ExitStatus> exit_;
  std::function<std::string()> diagnostics_;
};

/// True for an ISO 8601 UTC timestamp with milliseconds, as the program
/// writes them: "2026-12-22T06:30:00.123Z" (24 characters).
bool isUtcTimestamp(std::string_view text);

/// What a finished run without a terminal gave.
struct CommandResult {
  ExitStatus status;
  std::string out;
  std::string err;
};

// ---------------------------------------------------- the program's texts

/// What the program of the build tree names on its title screen: the
/// source tree's documents, and this build's maintainer.
app::Credits buildTreeCredits();

/// The title lines and the help lines as the program writes them from the
/// build tree (app/screens.h), each help line without the columns a cursor
/// move puts in front of it.
const std::vector<std::string>& titleLines();
const std::vector<std::string>& helpLines();
/// The help line that holds `text` (a failure when none does).
std::string helpLineWith(std::string_view text);

/// Checks screen row `row` against title line `line` (from 1), exactly; a
/// line of the program's own wording (one with an address in angle
/// brackets) must also keep its address and fit in 79 columns.
::testing::AssertionResult titleLineAt(const Screen& screen, int row, int line);
/// Rows from `row` on hold the title lines.
::testing::AssertionResult titleBlockAt(const Screen& screen, int row);
/// Rows from `row` on hold the help lines, the first after `echo` ("?" for
/// the help key), each from the column the program writes it from.
::testing::AssertionResult helpBlockAt(const Screen& screen, int row, std::string_view echo);
/// Row `row` holds the last help line: the title screen or the help is done.
::testing::AssertionResult lastHelpLineAt(const Screen& screen, int row);
/// A status line from column 2: " R=" ... " hex".
::testing::AssertionResult statusLineAt(const Screen& screen, int row);

// ------------------------------------------------------------ the fixture

/// One run of a command of command mode against the simulator, as the
/// Linux and the Windows program must both give it.
struct DeviceCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> sent;  ///< what reaches the device
  std::string out;
  std::string err;
  int status;
  friend void PrintTo(const DeviceCase& c, std::ostream* out) { *out << c.name; }
};

/// Names parameterised cases after their `name` member.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& c) const {
    return c.param.name;
  }
};

/// A test directory, optionally a simulator and one program run; torn down
/// in order (program, simulator, directory).
class EndToEnd : public ::testing::Test {
 protected:
  void TearDown() override;

  /// Writes FE5680A.CFG byte for byte.
  void writeConfig(std::string_view content = kDefaultConfig);
  /// Starts the simulator linked as DIR/<linkName> (kept in sim_). False,
  /// with the test failed, when it does not come up: ASSERT_TRUE on it.
  [[nodiscard]] bool startSimulator(std::vector<std::string> options = {},
                                    std::string linkName = "COM1");
  /// Starts the program (kept in program_); with a simulator its log goes
  /// into the failure dumps.
  Program& startProgram(ProgramOptions options = {});
  /// The usual opening: writeConfig(config), startSimulator(simOptions),
  /// startProgram(), then the wait for the two status lines of the start-up
  /// (the program then polls its keys). False, with the test failed, when
  /// any of it fails: ASSERT_TRUE on it; the program is in program_.
  [[nodiscard]] bool startUp(std::vector<std::string> simOptions = {},
                             std::string_view config = kDefaultConfig);
  /// The simulator's log; empty without a simulator.
  std::vector<std::string> simLog() const;
  /// The log after the start-up's three commands ("S", the configured
  /// frequency, "S"); one marker line when the start-up did not finish.
  std::vector<std::string> commandsSinceStartUp() const;
  /// Runs the program (or the one at `path`) without a terminal with these
  /// arguments, to its end; the simulator's log goes into the failure dumps.
  CommandResult runCommand(std::vector<std::string> arguments, Millis timeout = 10s,
                           std::string path = programPath());
  /// Types `keys`, then waits for the status line that ends a command.
  [[nodiscard]] bool typeAndWaitForStatus(std::string_view keys);

  TempDir dir_;
  std::unique_ptr<Simulator> sim_;
  std::unique_ptr<Program> program_;
};

}  // namespace e2e
