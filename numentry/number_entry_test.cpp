// The interpreter core: how the line is put together and split, the levels
// of the built-in definitions, the number fallback, restarts, and the state
// that one run of the program keeps between entries.

#include "numentry/number_entry.h"

#include <gtest/gtest.h>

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
