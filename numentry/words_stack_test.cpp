// Stack, constant and housekeeping words, including what they do at the
// bottom of the stack (slots 1 and 0) and at its capacity.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "numentry/entry_test_support.h"
#include "numentry/entry_words.h"

namespace numentry {
namespace {

struct StackCase {
  std::string line;
  std::string stack;    // S(2..SP) after the line (and an empty line after a restart)
  std::string printed;  // transcript
};

void PrintTo(const StackCase& c, std::ostream* os) { *os << "'" << c.line << "'"; }

class StackWords : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackWords, OnAFreshRun) {
  const StackCase& c = GetParam();
  EntryDriver d;
  ASSERT_EQ(d.enterLines(0, {c.line, ""}), EntryEnd::Done);
  EXPECT_EQ(d.stackText(), c.stack) << c.line;
  EXPECT_EQ(d.console.transcript(), c.printed) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StackWords,
    ::testing::Values(
        StackCase{"3 4 SWAP -", " 0 1", ""},
        StackCase{"1 2 3 2OVER", " 0 1 2 3 1", ""},  // one element, not a pair
        StackCase{"1 2 OVER", " 0 1 2 1", ""},
        StackCase{"5 DUP DROP DUP", " 0 5 5", ""},
        StackCase{"2 >R 3 R> -", " 0 1", ""},
        StackCase{"7 >R R@ R>", " 0 7 7", ""},
        StackCase{"0 1 2 PI RAD", " 0 0 1 2 3.14159265358979 57.2957795130823", ""},
        StackCase{"5 .", " 0", " 5 \n"},
        StackCase{"-2.5 .", " 0", "-2.5 \n"},
        StackCase{"PI . RAD .", " 0", " 3.14159265358979 \n 57.2957795130823 \n"},
        StackCase{"1E20 . 1.5E-16 .", " 0", " 1E+20 \n 1.5E-16 \n"},
        StackCase{"3 . LX", " 0 3", " 3 \n"},
        StackCase{"1 CLS 2 +", " 0 3", "\f"},
        StackCase{"4 . CLS 5 .", " 0", " 4 \n\f 5 \n"},
        // Below the start value.
        StackCase{"DROP", "", ""},
        StackCase{"DROP DROP", " 0", "STACK EMPTY\n"},
        StackCase{". .", " 0", " 0 \n 0 \nSTACK EMPTY\n"},
        StackCase{"DROP >R", " 0", "STACK EMPTY\n"},
        StackCase{"DROP 2OVER", " 0", "STACK EMPTY\n"},  // would read below slot 0
        StackCase{"R>", " 0", "RETURN STACK EMPTY\n"},
        StackCase{"R@", " 0", "RETURN STACK EMPTY\n"},
        StackCase{"1 >R R> R>", " 0", "RETURN STACK EMPTY\n"}));

TEST(StackWords, ShowStackListsDownToSlot1) {
  EntryDriver d;
  ASSERT_EQ(d.enter(50255000, "1 2 S?"), EntryEnd::Done);
  EXPECT_EQ(d.console.transcript(), " 2 \n 1 \n 50255000 \n 0 \n");
  EXPECT_EQ(d.stackText(), " 50255000 1 2");
  EXPECT_EQ(d.entry.state().LastX, 0);
}

TEST(StackWords, PrintShowsStartValueThenSlot1) {
  EntryDriver d;
  ASSERT_EQ(d.enter(9, "+"), EntryEnd::Done);  // slot 1 now holds 9
  ASSERT_EQ(d.enterLines(50255000, {". .", "7"}), EntryEnd::Done);
  EXPECT_EQ(d.console.transcript(), " 50255000 \n 9 \nSTACK EMPTY\n");
  EXPECT_EQ(d.entry.state().LastX, 9);  // set before the failure
  EXPECT_EQ(d.top(), 7);
}

TEST(StackWords, LastXSurvivesUntilTheNextPrint) {
  EntryDriver d;
  ASSERT_EQ(d.enter(0, "LX"), EntryEnd::Done);
  EXPECT_EQ(d.top(), 0);
  ASSERT_EQ(d.enter(0, "3 ."), EntryEnd::Done);
  ASSERT_EQ(d.enter(0, "LX"), EntryEnd::Done);
  EXPECT_EQ(d.top(), 3);
  ASSERT_EQ(d.enter(0, "LX LX + . 1 LX"), EntryEnd::Done);
  EXPECT_EQ(d.stackText(), " 0 1 6");
}

// Slot 0 is written by a two-operand word or "SWAP" run with SP at 1, and
// read back by "OVER" (SP at 1) and "2OVER" (SP at 2).
TEST(StackWords, Slot0IsReachedFromBelowSlot1) {
  EntryDriver d;
  ASSERT_EQ(d.enter(4, "DROP OVER"), EntryEnd::Done);
  EXPECT_EQ(d.top(), 0);  // slot 0 at program start
  ASSERT_EQ(d.enter(4, "+"), EntryEnd::Done);  // slot 1 = 0 + 4
  ASSERT_EQ(d.enter(0, "DROP SWAP"), EntryEnd::Done);  // slots 1 and 0 exchanged
  EXPECT_EQ(d.top(), 0);
  EXPECT_EQ(d.entry.state().S[0], 4);
  ASSERT_EQ(d.enter(0, "DROP OVER"), EntryEnd::Done);
  EXPECT_EQ(d.top(), 4);
  ASSERT_EQ(d.enter(6, "2OVER"), EntryEnd::Done);
  EXPECT_EQ(d.stackText(), " 6 4");
  // A two-operand word with SP at 1 leaves its result in slot 0 on its way to
  // "STACK EMPTY".
  ASSERT_EQ(d.enterLines(3, {"DROP 10 SWAP DROP -", "DROP OVER"}), EntryEnd::Done);
  EXPECT_EQ(d.console.transcript(), "STACK EMPTY\n");
  EXPECT_EQ(d.top(), 4 - 10);  // slot 0 held 4, slot 1 held 10
}

TEST(StackWords, ReturnStackHolds40) {
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "1 >R ";
  EntryDriver d;
  ASSERT_EQ(d.enterLines(0, {forty + "1 >R", forty + "R> R> +"}), EntryEnd::Done);
  EXPECT_EQ(d.console.transcript(), "STACK FULL\n");
  EXPECT_EQ(d.stackText(), " 0 2");
  EXPECT_EQ(d.entry.state().RP, 38);
}

}  // namespace
}  // namespace numentry
