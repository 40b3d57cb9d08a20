// The command loop's keys: ignored keys, clear, help and quit.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "tests/harness.h"

namespace e2e {
namespace {

class Keys : public EndToEnd {
 protected:
  Program& start() {
    writeConfig();
    EXPECT_TRUE(startSimulator());
    return startProgram();
  }
};

/// How one complete run ended: keys typed at once (they queue up behind the
/// start-up), then read until the program is gone.
struct Outcome {
  ExitStatus exit;
  std::vector<std::string> rows;
  Position cursor;
  std::vector<std::string> log;
};

Outcome runTyping(std::string_view keys) {
  TempDir dir;
  dir.write("FE5680A.CFG", kDefaultConfig);
  Simulator sim(dir);
  if (!sim.start()) return {};
  Program run(dir);
  run.addDiagnostics([&] { return sim.messages(); });
  run.type(keys);
  Outcome outcome{run.waitForExit(), run.screen().rows(), run.cursor(), {}};
  EXPECT_EQ(sim.stop(), ExitStatus::exited(0)) << sim.messages();
  outcome.log = sim.log();
  return outcome;
}

struct IgnoredKey {
  const char* name;
  std::string bytes;
  friend void PrintTo(const IgnoredKey& c, std::ostream* out) { *out << c.name; }
};

class IgnoredKeys : public ::testing::TestWithParam<IgnoredKey> {};

// A key that matches no row leaves no trace: a run with it before "Q" ends
// exactly like a run with "Q" alone (the echo "Q" lands in column 1, on the
// same row, and the screen is handed back on the row below), and the device
// hears nothing more.
TEST_P(IgnoredKeys, DoNothing) {
  const Outcome plain = runTyping("Q");
  ASSERT_EQ(plain.exit, ExitStatus::exited(0));
  ASSERT_EQ(plain.cursor.column, 1);
  ASSERT_EQ(plain.rows[static_cast<size_t>(plain.cursor.row - 2)], "Q");

  const Outcome withKey = runTyping(GetParam().bytes + "Q");
  EXPECT_EQ(withKey.exit, ExitStatus::exited(0));
  EXPECT_EQ(withKey.rows, plain.rows);
  EXPECT_EQ(withKey.cursor, plain.cursor);
  EXPECT_EQ(withKey.log, plain.log);
}

INSTANTIATE_TEST_SUITE_P(
    E2e, IgnoredKeys,
    ::testing::Values(IgnoredKey{"LetterX", "x"}, IgnoredKey{"Digit7", "7"},
                      IgnoredKey{"Blank", " "}, IgnoredKey{"F5", "\x1b[15~"},
                      IgnoredKey{"F1", "\x1bOP"}, IgnoredKey{"ArrowUp", "\x1b[A"},
                      IgnoredKey{"PageDown", "\x1b[6~"}, IgnoredKey{"SeveralInARow", "x7\x1b[A\x1b[15~z"}),
    CaseName());

TEST_F(Keys, ClearLeavesOnlyTheNewStatusLineOnTheTopRow) {
  Program& run = start();
  run.type("C");
  const auto cleared = [&] {
    if (!run.row(1).starts_with("  R=")) return false;
    for (int r = 2; r <= Screen::kRows; ++r) {
      if (!run.row(r).empty()) return false;
    }
    return true;
  };
  ASSERT_TRUE(run.waitUntil(cleared, 5s, "a status line alone on row 1"));
  EXPECT_TRUE(statusLineAt(run.screen(), 1));
  EXPECT_EQ(run.cursor(), (Position{2, 1}));
  ASSERT_FALSE(simLog().empty());
  EXPECT_EQ(simLog().back(), "S");

  run.type("Q");
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(run.row(2), "Q");
  EXPECT_EQ(run.cursor(), (Position{3, 1}));
}

// Another process writes to the same terminal while the program waits for
// a key, leaving the cursor behind its text: the next key's echo still
// lands in column 1, and the status line covers the rest.
TEST_F(Keys, TheEchoLandsInColumnOneAfterAnotherProcessWrote) {
  ASSERT_TRUE(startUp());
  ASSERT_TRUE(program_->waitForIdle());
  const int row = program_->cursor().row;
  const int other = ::open(program_->terminalPath().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0) << program_->terminalPath();
  EXPECT_EQ(::write(other, "hello", 5), 5);
  ::close(other);
  ASSERT_TRUE(program_->waitForText("hello"));
  ASSERT_EQ(program_->cursor(), (Position{row, 6})) << program_->dump();
  ASSERT_TRUE(typeAndWaitForStatus("S"));
  EXPECT_TRUE(program_->row(row).starts_with("S R=")) << program_->dump();
  EXPECT_TRUE(statusLineAt(program_->screen(), row)) << program_->dump();
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{"S"});
}

/// Number of times `text` occurs in `in`.
size_t occurrences(std::string_view in, std::string_view text) {
  size_t count = 0;
  for (size_t at = in.find(text); at != std::string_view::npos; at = in.find(text, at + 1)) ++count;
  return count;
}

class HelpKeys : public EndToEnd, public ::testing::WithParamInterface<std::string> {};

// After the echo "?" the nine help lines follow on the same row, then the
// status line; the "Q" typed behind it lands on the row after that.
TEST_P(HelpKeys, ShowTheHelpLinesThenAStatusLine) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  Program& run = startProgram();
  run.type(GetParam() + "Q");
  ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0));
  const int quitRow = run.cursor().row - 1;
  ASSERT_EQ(run.row(quitRow), "Q") << run.dump();
  EXPECT_TRUE(helpBlockAt(run.screen(), quitRow - 10, "?"));
  EXPECT_TRUE(statusLineAt(run.screen(), quitRow - 1));
  EXPECT_EQ(occurrences(run.output(), titleLines().front()), 1u) << "the title lines came again";
}

INSTANTIATE_TEST_SUITE_P(E2e, HelpKeys, ::testing::Values("?", "/"),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                           return std::string(p.param == "?" ? "QuestionMark" : "Slash");
                         });

TEST_F(Keys, HelpRepeatsEveryTimeAndTheTitleNever) {
  Program& run = start();
  run.type("?/Q");
  ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0));
  const int quitRow = run.cursor().row - 1;
  ASSERT_EQ(run.row(quitRow), "Q") << run.dump();
  for (int block : {quitRow - 20, quitRow - 10}) {
    EXPECT_TRUE(helpBlockAt(run.screen(), block, "?"));
    EXPECT_TRUE(statusLineAt(run.screen(), block + 9));
  }
  EXPECT_EQ(occurrences(run.output(), titleLines().front()), 1u);
  EXPECT_EQ(occurrences(run.output(), helpLineWith("Q  Quit Program")), 3u);
}

class QuitKeys : public EndToEnd, public ::testing::WithParamInterface<std::string> {};

// Quit echoes "Q", leaves the screen as it was with the cursor behind the
// echo and the pen bright white; then, as the terminal outlives the program,
// hands it back as it found it: its settings, its own colours and the cursor
// on the row below the echo, so that the shell's prompt does not start
// behind the "Q" in bright white.
TEST_P(QuitKeys, EndTheProgramKeepingTheScreen) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  Program& run = startProgram();
  run.type(GetParam());
  ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0));

  const auto left = screenBeforeHandBack(run);
  const Position at = left->cursor();
  EXPECT_EQ(left->row(at.row), "Q") << left->dump();
  EXPECT_EQ(at.column, 2);
  EXPECT_EQ(left->penColour(), 15) << left->dump();
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
  EXPECT_TRUE(titleLineAt(run.screen(), 1, 1));

  // Nothing between the echo and the hand-back changed what the screen showed.
  const size_t echo = run.output().rfind('Q');
  ASSERT_NE(echo, std::string::npos);
  Screen atEcho;
  atEcho.feed(std::string_view(run.output()).substr(0, echo + 1));
  EXPECT_EQ(left->rows(), atEcho.rows())
      << "after the echo came: \"" << visible(run.output().substr(echo + 1)) << "\"";
  EXPECT_EQ(at, atEcho.cursor());

  // The hand-back moves to the next row and changes nothing on the screen.
  EXPECT_TRUE(handedBackCleanly(run));
  EXPECT_EQ(run.screen().rows(), atEcho.rows());
  EXPECT_EQ(run.cursor(), (Position{at.row + 1, 1}));
  EXPECT_EQ(run.screen().penColour(), kDefaultColour);
  EXPECT_EQ(run.screen().penBackground(), kDefaultColour);
}

INSTANTIATE_TEST_SUITE_P(E2e, QuitKeys, ::testing::Values("Q", "q"),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                           return std::string(p.param == "Q" ? "Capital" : "Small");
                         });

}  // namespace
}  // namespace e2e
