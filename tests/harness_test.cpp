// The harness itself, proved on small shell programs and on the simulator
// alone, so a failing end-to-end test points at the program, not the harness.

#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "tests/harness.h"

namespace e2e {
namespace {

// Wraps a script as `/bin/sh -c script` and leaves every other option at its default, so a case
// gets terminal input and an empty starting screen unless it changes the returned struct before
// handing it to Program.
ProgramOptions shell(std::string script) {
  ProgramOptions options;
  options.path = "/bin/sh";
  options.arguments = {"-c", std::move(script)};
  return options;
}

TEST(HarnessSelfTest, ReadsTextColourAndCursorOfWhatAProgramWrites) {
  TempDir dir;
  Program run(dir, shell(R"(printf '\033[93mhello')"));
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(run.row(1), "hello");
  EXPECT_EQ(run.rowFull(1), "hello" + std::string(75, ' '));
  // SGR 93 is ANSI index 11, the bright half of 3; 3 maps to 6, and plus 8 that gives 14.
  for (int column = 1; column <= 5; ++column) EXPECT_EQ(run.colourAt(1, column), 14) << column;
  EXPECT_EQ(run.screen().penColour(), 14);
  EXPECT_EQ(run.cursor(), (Position{1, 6}));
  EXPECT_EQ(run.output(), "\x1b[93mhello");
}

TEST(HarnessSelfTest, MapsEveryAnsiColourToThePaletteIndex) {
  // Cell k (1-based) is written with SGR code[k]; expected PC palette index.
  struct Case {
    int sgr;
    int pc;
  };
  const Case cases[] = {{30, 0}, {31, 4},  {32, 2},  {33, 6},  {34, 1},  {35, 5},  {36, 3},  {37, 7},
                        {90, 8}, {91, 12}, {92, 10}, {93, 14}, {94, 9},  {95, 13}, {96, 11}, {97, 15}};
  std::string script = "printf '";
  // The doubled backslash keeps `\033` as text in the script, and the shell's printf turns it into
  // the escape byte. Each colour writes one X, so case k lands in column k; Y follows in column 17
  // and Z in column 18.
  for (const Case& c : cases) script += "\\033[" + std::to_string(c.sgr) + "mX";
  script += "\\033[37;40mY\\033[0mZ'";
  TempDir dir;
  Program run(dir, shell(script));
  ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0));
  int column = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(run.colourAt(1, column), c.pc) << "SGR " << c.sgr;
    ++column;
  }
  EXPECT_EQ(run.colourAt(1, column), 7);
  EXPECT_EQ(run.screen().backgroundAt(1, column), 0);
  ++column;
  // After SGR 0 the cell must report that no colour was set, which is distinct from the explicit 7
  // on 0 of the cell before it.
  EXPECT_EQ(run.colourAt(1, column), kDefaultColour);
  EXPECT_EQ(run.screen().backgroundAt(1, column), kDefaultColour);
  for (int ansi = 0; ansi < 16; ++ansi) EXPECT_EQ(pcColourFromAnsi(pcColourFromAnsi(ansi)), ansi);
}

TEST(HarnessSelfTest, KeepsRowsScrolledOffTheTop) {
  TempDir dir;
  Program run(dir, shell("i=1; while [ $i -le 30 ]; do echo line$i; i=$((i+1)); done"));
  ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0));
  // 30 lines and the final line end: the last row is the empty one.
  EXPECT_EQ(run.row(1), "line7");
  EXPECT_EQ(run.row(24), "line30");
  EXPECT_EQ(run.row(25), "");
  // The cursor needs 31 rows (30 lines plus the empty one) and the screen has 25, so 31 - 25 = 6
  // rows are pushed off.
  ASSERT_EQ(run.screen().scrolledOff().size(), 6u);
  EXPECT_EQ(run.screen().scrolledOff().front(), "line1");
  // The search covers only the visible rows and matches prefixes: line2 itself has scrolled off,
  // so the first hit is line20, at row 20 - 6 = 14.
  EXPECT_EQ(run.screen().findRowStartingWith("line2"), 14);
  EXPECT_EQ(run.screen().findLastRowStartingWith("line"), 24);
}

TEST(HarnessSelfTest, ReadsTextTheTerminalWrapped) {
  TempDir dir;
  // The zero padded to 78 digits leaves columns 79 and 80 for "wr"; the rest of the word continues
  // on row 2.
  Program run(dir, shell("printf '%078dwrapped-word'  0"));
  ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(run.row(2), "apped-word");
  EXPECT_TRUE(run.screen().contains("wrapped-word"));
  EXPECT_FALSE(run.screen().contains("wrapped-words"));
}

TEST(HarnessSelfTest, PrefilledScreenShowsWhatAProgramDidNotOverwrite) {
  ProgramOptions options = shell(R"(printf '\033[2J\033[Hclean')");
  // No line end follows the second ###, so the emulator's cursor rests at row 2, column 4, which
  // is where the x of the second run lands.
  options.initial_screen = "###\r\n###";
  TempDir dir;
  Program cleared(dir, options);
  ASSERT_EQ(cleared.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(cleared.screen().rows()[1], "");

  options = shell("printf 'x'");
  // Assigning a new shell() result replaced the whole struct, so the starting screen has to be set
  // again.
  options.initial_screen = "###\r\n###";
  Program kept(dir, options);
  ASSERT_EQ(kept.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(kept.row(2), "###x");
}

TEST(HarnessSelfTest, RunsInTheTestDirectoryOnAnEightyByTwentyFiveXterm) {
  TempDir dir;
  // The raw string needs its own delimiter because the script contains `)"`, which would end a
  // plain one early.
  Program run(dir, shell(R"sh(printf '%s|%s|%s' "$(pwd)" "$(stty size)" "$TERM")sh"));
  ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(run.row(1), dir.path() + "|25 80|xterm");
}

TEST(HarnessSelfTest, TypedKeysReachTheProgram) {
  TempDir dir;
  Program run(dir, shell(R"(read line; printf 'got:%s' "$line")"));
  // `read` waits for a line feed; the terminal's input translation makes one from the typed
  // carriage return. The echo shows only "abc", so the "got:" prefix proves that the script
  // answered.
  run.type("abc\r");
  ASSERT_TRUE(run.waitForText("got:abc"));
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0));
}

TEST(HarnessSelfTest, ReportsExitCodesAndSignals) {
  TempDir dir;
  Program code(dir, shell("exit 53"));
  EXPECT_EQ(code.waitForExit(), ExitStatus::exited(53));

  // `exec` puts sleep in place of the shell under the same pid, so the signal reaches sleep
  // directly and no child is left behind.
  Program signalled(dir, shell("exec sleep 30"));
  signalled.pumpFor(50ms);
  signalled.signal(SIGHUP);
  EXPECT_EQ(signalled.waitForExit(), ExitStatus::signalled(SIGHUP));

  ProgramOptions absent;
  absent.path = dir.file("no-such-program");
  Program missing(dir, absent);
  EXPECT_EQ(missing.waitForExit(), ExitStatus::exited(127));
  EXPECT_TRUE(missing.screen().contains("no-such-program: No such file or directory"));
}

TEST(HarnessSelfTest, RecordsTerminalSettingsBeforeTheProgramRuns) {
  TempDir dir;
  Program untouched(dir, shell("true"));
  ASSERT_EQ(untouched.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(untouched.termiosAfter(), untouched.termiosBefore());
  EXPECT_TRUE(untouched.termiosBefore().lflag & ICANON);

  // A program that leaves raw mode behind must show up as a difference,
  // which it can only do if "before" was taken before it ran.
  Program leavesRaw(dir, shell("stty raw -echo"));
  ASSERT_EQ(leavesRaw.waitForExit(), ExitStatus::exited(0));
  // Settings belong to the terminal, not to the process that changed them, so they remain readable
  // after stty has ended.
  EXPECT_NE(leavesRaw.termiosAfter(), leavesRaw.termiosBefore());
  EXPECT_FALSE(leavesRaw.termiosAfter().lflag & ICANON);
  EXPECT_TRUE(leavesRaw.termiosBefore().lflag & ICANON);
}

TEST(HarnessSelfTest, FeedsStandardInputFromAPipeOrAFile) {
  TempDir dir;
  ProgramOptions piped = shell(R"(while read l; do printf '[%s]' "$l"; done; printf end)");
  piped.input = Input::Pipe;
  piped.input_bytes = "one\n";
  // The loop ends only at end of input, so the pipe must stay open for the second line; "end"
  // appears once closeInput() has run.
  piped.close_input = false;
  Program fromPipe(dir, piped);
  ASSERT_TRUE(fromPipe.waitForText("[one]"));
  fromPipe.writeInput("two\n");
  ASSERT_TRUE(fromPipe.waitForText("[one][two]"));
  fromPipe.closeInput();
  EXPECT_EQ(fromPipe.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(fromPipe.row(1), "[one][two]end");

  // `tty` fails when standard input is not a terminal, and that failure is what prints the marker
  // text.
  ProgramOptions fromFile = shell("tty >/dev/null || printf 'not a tty:'; cat");
  fromFile.input = Input::File;
  fromFile.input_bytes = "file text";
  Program run(dir, fromFile);
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(run.row(1), "not a tty:file text");
}

TEST(HarnessSelfTest, AWaitThatRunsOutFailsWithTheScreen) {
  TempDir dir;
  Program run(dir, shell("printf 'on screen'; exec sleep 30"));
  ASSERT_TRUE(run.waitForText("on screen"));
  // The macro demands exactly one failure containing the given text. The inner EXPECT_FALSE
  // passes, so that one failure comes from the wait itself, and " 1|on screen" is row 1 of its
  // dump.
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(run.waitForText("never", 100ms)), " 1|on screen");
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(run.waitForExit(100ms), ExitStatus{}), "the program to end");
  // The destructor kills what is left.
}

TEST(HarnessSelfTest, TempDirWritesExactBytesAndCleansUp) {
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    // The explicit length of 8 keeps the NUL and the byte after it; without it the string would
    // stop after 6 bytes.
    dir.write("FE5680A.CFG", std::string("COM1\r\n\0\x1a", 8));
    EXPECT_EQ(dir.read("FE5680A.CFG"), std::string("COM1\r\n\0\x1a", 8));
    dir.symlink("COM1", dir.file("nowhere"));
    EXPECT_TRUE(dir.exists("COM1"));
    EXPECT_FALSE(dir.exists("nowhere"));
  }
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

// The simulator alone: it comes up, answers on its link, logs, and stops.
TEST(HarnessSelfTest, StartsTalksToAndStopsTheSimulator) {
  TempDir dir;
  Simulator sim(dir);
  ASSERT_TRUE(sim.start());
  int fd = ::open(sim.linkPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << sim.linkPath();
  termios raw{};
  ASSERT_EQ(::tcgetattr(fd, &raw), 0);
  ::cfmakeraw(&raw);
  // With these two values a read returns after at most a tenth of a second even when nothing
  // arrives, so the 50 tries below end after about 5 seconds.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 1;
  ASSERT_EQ(::tcsetattr(fd, TCSANOW, &raw), 0);
  ASSERT_EQ(::write(fd, "S\r", 2), 2);
  std::string reply;
  // A reply can arrive in pieces, so they are gathered until two carriage returns are in; only the
  // first line is compared below.
  for (int tries = 0; tries < 50 && std::count(reply.begin(), reply.end(), '\r') < 2; ++tries) {
    char buffer[256];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) reply.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  EXPECT_TRUE(reply.starts_with("R=50255000.000000Hz F=32F0B146SN000001\r")) << visible(reply);
  EXPECT_EQ(sim.log(), std::vector<std::string>{"S"});
  // Exit code 0 shows that the simulator ended itself on SIGTERM; a forced kill would be reported
  // as Signalled.
  EXPECT_EQ(sim.stop(), ExitStatus::exited(0)) << sim.messages();
  // exists() counts dangling links too, so this holds only if the link itself is gone, while the
  // directory is still there.
  EXPECT_FALSE(dir.exists("COM1"));
}

TEST(HarnessSelfTest, ReportsASimulatorThatDoesNotComeUp) {
  TempDir dir;
  Simulator sim(dir, {"--no-such-option"});
  // The expected text is that of an early end, so running into the start time limit would not
  // satisfy it.
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(sim.start()), "the simulator ended before it was ready");
}

}  // namespace
}  // namespace e2e
