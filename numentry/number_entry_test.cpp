// The interpreter core: how the line is put together and split, the levels
// of the built-in definitions, the number fallback, restarts, and the state
// that one run of the program keeps between entries.

#include "numentry/number_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "numentry/entry_test_support.h"
#include "numentry/entry_words.h"

namespace numentry {
namespace {

struct LineCase {
  double start;
  std::string line;
  std::string stack;  // S(2..SP) as EntryDriver::stackText gives it
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << "'" << c.line << "'"; }

class CoreLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(CoreLines, LeaveTheirStack) {
  const LineCase& c = GetParam();
  EntryDriver d;
  ASSERT_EQ(d.enter(c.start, c.line), EntryEnd::Done);
  EXPECT_EQ(d.stackText(), c.stack) << "line '" << c.line << "'";
  EXPECT_EQ(d.console.transcript(), "");
  EXPECT_EQ(d.console.linesRead(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CoreLines,
    ::testing::Values(
        // The start value's trip through text rounds it to 15 digits.
        LineCase{50255000, "", " 50255000"},
        LineCase{1.23456789012345678, "", " 1.23456789012346"},
        LineCase{-12.5, "", "-12.5"},  // a number token, not the word "-"
        LineCase{7, "      ", " 7"},
        LineCase{50255000, "1 2 +", " 50255000 3"},
        LineCase{50255000, "4 +", " 50255004"},
        LineCase{0, "   1     2   +   ", " 0 3"},
        LineCase{0, "1,2", " 0 1"},              // the comma ends the item
        LineCase{0, "\"5 6\" +", " 0 5 6"},      // only the quoted text
        LineCase{0, "  \"5 6 +", " 0 11"},        // no closing quote: to the end
        LineCase{0, "1\t2", " 0 1"},             // a tab does not split tokens
        LineCase{9, "dup", " 9 0"},              // case matters: a number, 0
        LineCase{0, "&H10 &B101 1E3 1D3", " 0 16 5 1000 1000"},
        LineCase{0, "12abc .x xyz", " 0 12 0 0"},
        LineCase{0, "3 SQUARE", " 0 9"},
        LineCase{0, "2 CUBE", " 0 8"},
        LineCase{0, "1 R>D", " 0 57.2957795130823"},
        LineCase{0, "180 D>R", " 0 3.14159265358979"},
        LineCase{0, "3 SQUARE SQUARE 1 +", " 0 82"},
        LineCase{0, "2 CUBE CUBE", " 0 512"},
        // Names match whole tokens only.
        LineCase{0, "2 SQUAREX 3DUP", " 0 2 0 3"}));

TEST(NumberEntry, DefinitionTextIsCutOffAgainAfterItRan) {
  EntryDriver d;
  ASSERT_EQ(d.enter(0, "2 CUBE"), EntryEnd::Done);
  EXPECT_EQ(d.entry.state().I, " 0 2 CUBE");
  EXPECT_EQ(d.entry.state().IP, 1);
  EXPECT_EQ(d.top(), 8);
}

TEST(NumberEntry, RefPushesTheReferenceFrequencyUnrounded) {
  EntryDriver d;
  const double reference = 50255055.123456789;
  ASSERT_EQ(d.enterLines(1, {"REF"}, reference), EntryEnd::Done);
  EXPECT_EQ(d.top(), reference);
  ASSERT_EQ(d.enterLines(1, {"REF 5 -"}, 10), EntryEnd::Done);
  EXPECT_EQ(d.top(), 5);
}

TEST(NumberEntry, StackEmptyRestartsWithTheSameStartValue) {
  EntryDriver d;
  ASSERT_EQ(d.enterLines(50255000, {"DROP DROP", "5"}), EntryEnd::Done);
  EXPECT_EQ(d.console.transcript(), "STACK EMPTY\n");
  EXPECT_EQ(d.console.linesRead(), 2);
  EXPECT_EQ(d.stackText(), " 50255000 5");
  EXPECT_EQ(d.entry.state().RP, 0);
}

TEST(NumberEntry, OutputBeforeAFailureStaysAndRestartResetsR) {
  EntryDriver d;
  ASSERT_EQ(d.enterLines(4, {"1 >R 2 >R 6 . DROP DROP DROP", ""}), EntryEnd::Done);
  EXPECT_EQ(d.console.transcript(), " 6 \nSTACK EMPTY\n");
  EXPECT_EQ(d.entry.state().RP, 0);
  EXPECT_EQ(d.top(), 4);
}

TEST(NumberEntry, EndOfInputEndsTheEntry) {
  EntryDriver d;
  EXPECT_EQ(d.enterLines(1, {}), EntryEnd::EndOfInput);
  EXPECT_EQ(d.enterLines(1, {"DROP DROP"}), EntryEnd::EndOfInput);
  EXPECT_EQ(d.console.transcript(), "STACK EMPTY\n");
}

// An abandoned line ends the entry at once, also on the fresh line after a
// failed one; nothing of it runs, and the next entry starts afresh.
TEST(NumberEntry, AnAbandonedLineEndsTheEntry) {
  EntryDriver d;
  d.console.abandonLine();
  EXPECT_EQ(d.entry.run(7, 0), EntryEnd::Abandoned);
  d.console.type("DROP DROP");
  d.console.abandonLine();
  d.console.type("1 +");
  EXPECT_EQ(d.entry.run(7, 0), EntryEnd::Abandoned);
  EXPECT_EQ(d.console.transcript(), "STACK EMPTY\n");
  EXPECT_EQ(d.console.linesLeft(), 1u);
  EXPECT_EQ(d.entry.run(7, 0), EntryEnd::Done);
  EXPECT_EQ(d.top(), 8);
}

TEST(NumberEntry, ByeAndStopEndAtOnce) {
  struct Case {
    std::string line;
    std::string printed;
  };
  const Case cases[] = {
      {"1 . BYE 2 .", " 1 \n"},
      {"STOP 2 .", ""},
      {"3 0 DO R@ . BYE LOOP 9 .", " 0 \n"},
      {"1 IF 5 ELSE STOP THEN 7 .", ""},
  };
  for (const Case& c : cases) {
    EntryDriver d;
    EXPECT_EQ(d.enterLines(0, {c.line, "8"}), EntryEnd::EndProgram) << c.line;
    EXPECT_EQ(d.console.transcript(), c.printed) << c.line;
    EXPECT_EQ(d.console.linesRead(), 1) << c.line;
  }
}

TEST(NumberEntry, NumberBeyondTheDoubleRangeIsAnOverflow) {
  EntryDriver d;
  ASSERT_EQ(d.enterLines(0, {"1E400", "-1E400", "1E-400"}), EntryEnd::Done);
  EXPECT_EQ(d.console.transcript(), "OVERFLOW\nOVERFLOW\n");
  EXPECT_EQ(d.stackText(), " 0 0");  // too small is simply 0
}

TEST(NumberEntry, DataStackHoldsSlotsUpTo80) {
  // The start value is slot 2, so 78 more values fill slot 80.
  std::string full;
  for (int i = 0; i < 78; ++i) full += "1 ";
  EntryDriver d;
  ASSERT_EQ(d.enterLines(0, {full + "1", full + "DUP", full + "LX", full + "REF", full + "PI", "2"}),
            EntryEnd::Done);
  EXPECT_EQ(d.console.transcript(), "STACK FULL\nSTACK FULL\nSTACK FULL\nSTACK FULL\nSTACK FULL\n");
  EXPECT_EQ(d.console.linesRead(), 6);

  EntryDriver first;
  ASSERT_EQ(first.enter(0, full), EntryEnd::Done);
  EXPECT_EQ(first.entry.state().SP, 80);
  EXPECT_EQ(first.console.transcript(), "");
}

TEST(NumberEntry, BreakKeyLeavesARunawayLineAndRestarts) {
  EntryDriver d;
  d.console.breakAfter(2);
  ASSERT_EQ(d.enterLines(3, {"BEGIN 1 UNTIL", "7"}), EntryEnd::Done);
  EXPECT_EQ(d.console.transcript(), "BREAK\n");
  EXPECT_EQ(d.stackText(), " 3 7");
  EXPECT_EQ(d.console.breakChecks(), 3);
}

TEST(NumberEntry, BreakIsNotAskedForOnShortLines) {
  EntryDriver d;
  d.console.breakAfter(0);  // a break is pending all the time
  ASSERT_EQ(d.enter(3, "100 0 DO R@ DROP LOOP"), EntryEnd::Done);
  EXPECT_EQ(d.console.breakChecks(), 0);
  EXPECT_EQ(d.top(), 3);
}

TEST(NumberEntry, StateCarriesOverBetweenEntries) {
  EntryDriver d;
  // "+" alone adds the start value to slot 1 and leaves it on top.
  ASSERT_EQ(d.enter(5, "+"), EntryEnd::Done);
  EXPECT_EQ(d.top(), 5);
  // Slot 1 kept its 5; "DROP" hands it back.
  ASSERT_EQ(d.enter(7, "DROP"), EntryEnd::Done);
  EXPECT_EQ(d.top(), 5);
  // LastX and the random seed survive entries and restarts.
  ASSERT_EQ(d.enterLines(0, {"3 . RND DROP DROP DROP", "LX 1 RND"}), EntryEnd::Done);
  EXPECT_EQ(d.stackText(), " 0 3 .201711411587894");
  ASSERT_EQ(d.enter(0, "LX"), EntryEnd::Done);
  EXPECT_EQ(d.top(), 3);
}

// A line from a script must make its value: the entry notes a word that
// took more values than the stack held, and "LX" before any ".", and how
// many values were left. The line still runs by the language's rules.
TEST(NumberEntry, NotesLooseReadsAndTheDepthLeft) {
  struct Case {
    std::string line;
    std::optional<LooseRead> loose;
    int depth;
  };
  using Kind = LooseRead::Kind;
  const Case cases[] = {
      {"", std::nullopt, 1},
      {"4 +", std::nullopt, 1},
      {"1 2", std::nullopt, 3},
      {".", std::nullopt, 0},
      {"1e7 . .", std::nullopt, 0},
      {"DROP", std::nullopt, 0},
      {"DROP 5", std::nullopt, 1},
      {"-", LooseRead{Kind::BelowStack, "-"}, 0},
      {"SWAP", LooseRead{Kind::BelowStack, "SWAP"}, 1},
      {"OVER", LooseRead{Kind::BelowStack, "OVER"}, 2},
      {"1 2OVER", LooseRead{Kind::BelowStack, "2OVER"}, 3},
      {"DROP DUP", LooseRead{Kind::BelowStack, "DUP"}, 1},
      {"DROP ABS 5", LooseRead{Kind::BelowStack, "ABS"}, 1},
      {"DROP RND", LooseRead{Kind::BelowStack, "RND"}, 0},
      {"1 =", std::nullopt, 1},
      {"=", LooseRead{Kind::BelowStack, "="}, 0},
      {"DROP 0 IF 1 THEN", std::nullopt, 1},
      {"IF 1 THEN", std::nullopt, 0},  // 7 is no 0: the start value goes, 1 is skipped
      {"5 DO LOOP 1", std::nullopt, 1},
      // A definition's words: the typed token is named.
      {"DROP SQUARE 1", LooseRead{Kind::BelowStack, "SQUARE"}, 1},
      {"1 DROP DROP CUBE", LooseRead{Kind::BelowStack, "CUBE"}, 0},  // two levels down, the line's last token
      {"3 SQUARE", std::nullopt, 2},
      // Only the first counts.
      {"- SWAP 2", LooseRead{Kind::BelowStack, "-"}, 1},
      {"5e6 LX", LooseRead{Kind::LastXUnset, "LX"}, 3},
      {"5 . LX", std::nullopt, 2},
  };
  for (const Case& c : cases) {
    EntryDriver d;
    ASSERT_EQ(d.enter(7, c.line), EntryEnd::Done) << c.line;
    EXPECT_EQ(d.entry.looseRead(), c.loose) << c.line;
    EXPECT_EQ(d.entry.depth(), c.depth) << c.line;
  }
}

// A restart starts the new line without the failed one's loose read;
// "." in an earlier entry gives LX its value for good.
TEST(NumberEntry, LooseReadsBelongToTheLineThatRan) {
  EntryDriver d;
  ASSERT_EQ(d.enterLines(1, {"- 1 0 /", "2"}), EntryEnd::Done);
  EXPECT_EQ(d.console.transcript(), "DIVISION BY ZERO\n");
  EXPECT_EQ(d.entry.looseRead(), std::nullopt);
  ASSERT_EQ(d.enter(1, "LX"), EntryEnd::Done);
  EXPECT_EQ(d.entry.looseRead(), (LooseRead{LooseRead::Kind::LastXUnset, "LX"}));
  ASSERT_EQ(d.enter(1, "3 ."), EntryEnd::Done);
  ASSERT_EQ(d.enter(1, "LX"), EntryEnd::Done);
  EXPECT_EQ(d.entry.looseRead(), std::nullopt);
  EXPECT_EQ(d.top(), 3);
}

// Each word's count of values taken is what it reads: with that many on the
// stack (none at all for a word that takes none), what lies below them
// (slot 1, which an earlier entry's "SWAP" fills) changes nothing and is
// not written, and
// with one fewer the read is noted. Words that
// need a frame of their own, end the program or print the stack are left out.
TEST(Dictionary, EachWordTakesWhatItReads) {
  const std::vector<std::string_view> apart = {"ELSE", "THEN", "BEGIN", "UNTIL", "LOOP", "R>", "R@",
                                               "BYE",  "STOP", "S?",    "CLS"};
  for (const Word& word : dictionary()) {
    if (!word.text.empty() || std::find(apart.begin(), apart.end(), word.name) != apart.end()) continue;
    for (const double operand : {0.5, 2.0}) {
      // The start value is the first operand; the others follow it. A word
      // that takes none runs on an empty stack.
      std::string operands = word.takes == 0 ? "DROP " : "";
      for (int i = 1; i < word.takes; ++i) operands += NumberText(operand, 15) + " ";
      const std::string line = operands + std::string(word.name);
      std::string seen[2];
      for (int run = 0; run < 2; ++run) {
        EntryDriver d;
        ASSERT_EQ(d.enter(run == 0 ? 111 : 222, "SWAP"), EntryEnd::Done);  // into slot 1
        d.console.type(line);
        d.console.type("0");  // read only when the line fails
        d.entry.run(operand, 0);
        seen[run] = d.stackText() + "|" + d.console.transcript() + "|" + std::to_string(d.console.linesRead());
        // Nor is slot 1 written: it still holds what lay below.
        EXPECT_EQ(d.entry.state().S[1], run == 0 ? 111 : 222) << "'" << line << "' writes below its values";
        EXPECT_FALSE(d.entry.looseRead() && d.entry.looseRead()->kind == LooseRead::Kind::BelowStack) << line;
      }
      EXPECT_EQ(seen[0], seen[1]) << "'" << line << "' reads below its " << int(word.takes) << " values";
    }
    if (word.takes == 0) continue;
    EntryDriver d;
    std::string fewer = word.takes == 1 ? "DROP " : "";
    for (int i = 2; i < word.takes; ++i) fewer += "2 ";
    d.console.type(fewer + std::string(word.name));
    d.console.type("0");
    d.entry.run(2, 0);
    if (d.console.linesRead() == 1) {
      EXPECT_EQ(d.entry.looseRead(), (LooseRead{LooseRead::Kind::BelowStack, std::string(word.name)}))
          << fewer << word.name;
    }
  }
}

TEST(Dictionary, HoldsTheFamilyTablesInOrderAndFindsEachByExactName) {
  std::vector<std::string> expected;
  for (const std::span<const Word> family : wordFamilies()) {
    EXPECT_FALSE(family.empty());
    for (const Word& w : family) expected.emplace_back(w.name);
  }
  std::vector<std::string> names;
  for (const Word& w : dictionary()) {
    names.emplace_back(w.name);
    EXPECT_EQ(findWord(w.name), &w) << w.name;
  }
  EXPECT_EQ(names, expected);
  for (const char* other : {"", "dup", "Dup", "SQUAREX", "SQUAR", "3", "R", "LOOPS", "ELS", " DUP"})
    EXPECT_EQ(findWord(other), nullptr) << "'" << other << "'";
}

}  // namespace
}  // namespace numentry
