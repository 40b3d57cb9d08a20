// Comparisons and control flow: the inverted truth of "=" and "IF", the
// forward skip as a plain text search, loops through positions saved on R,
// and the lines these words refuse.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "numentry/entry_test_support.h"

namespace numentry {
namespace {

constexpr double kStart = 100;

struct FlowCase {
  std::string line;
  std::string stack;  // S(2..SP), the start value 100 first
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << "'" << c.line << "'"; }

class ControlLines : public ::testing::TestWithParam<FlowCase> {};

TEST_P(ControlLines, LeaveTheirStack) {
  const FlowCase& c = GetParam();
  EntryDriver d;
  ASSERT_EQ(d.enter(kStart, c.line), EntryEnd::Done);
  EXPECT_EQ(d.stackText(), c.stack) << c.line;
  EXPECT_EQ(d.console.transcript(), "") << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ControlLines,
    ::testing::Values(
        FlowCase{"1 1 =", " 100 0"},  // "=" gives 0 for equal values
        FlowCase{"1 2 =", " 100 1"},
        FlowCase{"2 1 > 1 2 > 1 2 < 2 2 <", " 100 1 0 1 0"},
        FlowCase{"-0 0 = 1.5 1.5000001 <", " 100 0 1"},
        // "IF" runs its words when it takes 0.
        FlowCase{"0 IF 5 ELSE 6 THEN", " 100 5"},
        FlowCase{"1 IF 5 ELSE 6 THEN", " 100 6"},
        FlowCase{"7 IF 5 THEN", " 100"},
        FlowCase{"1 1 = IF 8 THEN", " 100 8"},
        FlowCase{"2 1 > IF 8 THEN", " 100"},
        FlowCase{"THEN THEN 3", " 100 3"},
        // The skip stops at the first "ELSE"/"THEN", nesting ignored...
        FlowCase{"1 IF 0 IF 5 THEN 6 THEN", " 100 6"},
        // ...matches inside longer tokens and swallows the next character.
        FlowCase{"1 IF 9 XTHENX 4", " 100 4"},
        FlowCase{"1 IF 2 ELSE3 4", " 100 4"},
        FlowCase{"1 IF 2 ELSE", " 100"},  // a match in the level's last four characters
        // The skip stops one character before the end, inside the token: the
        // last character is read as a token of its own.
        FlowCase{"2 IF ELSEX9", " 100 9"},
        FlowCase{"1 IF THENX9", " 100 9"},
        FlowCase{"1 IF ELSEXY", " 100 0"},
        FlowCase{"1 IF ELSEX9 ", " 100 9"},
        FlowCase{"1 IF ELSEX", " 100"},
        FlowCase{"1 IF SQUARE ELSE 4 THEN", " 100 4"},
        // Counted loops: at least once, fractional limits, nesting.
        FlowCase{"3 0 DO R@ LOOP", " 100 0 1 2"},
        FlowCase{"0 3 DO R@ LOOP", " 100 3"},
        FlowCase{"2.5 0 DO R@ LOOP", " 100 0 1 2"},
        FlowCase{"-1 -3.5 DO R@ LOOP", " 100-3.5-2.5-1.5"},
        FlowCase{"2 0 DO 3 0 DO R@ LOOP LOOP", " 100 0 1 2 0 1 2"},
        FlowCase{"3 0 DO R@ SQUARE LOOP", " 100 0 1 4"},
        FlowCase{"3 0 DO R@ 1 = IF 7 THEN LOOP", " 100 7"},
        FlowCase{"3 0 DO R@ DUP 1 = IF DROP THEN LOOP", " 100 0 2"},
        // "UNTIL" leaves the loop when it takes 0.
        FlowCase{"5 BEGIN 1 - DUP UNTIL", " 100 0"},
        FlowCase{"BEGIN 0 UNTIL 1", " 100 1"},
        FlowCase{"3 BEGIN 2 0 DO LOOP 1 - DUP UNTIL 8", " 100 0 8"},
        FlowCase{"1 >R BEGIN 0 UNTIL R>", " 100 1"},
        // Open frames at the end of the line are not an error.
        FlowCase{"1 0 DO BEGIN", " 100"}));

TEST(ControlWords, TestPrintsTheSinesAndKeepsTheStack) {
  const std::string tenSines =
      " 0 \n .309016994374947 \n .587785252292473 \n .809016994374947 \n .951056516295153 \n"
      " 1 \n .951056516295154 \n .809016994374949 \n .587785252292475 \n .309016994374951 \n";
  EntryDriver d;
  ASSERT_EQ(d.enter(kStart, "10 0 TEST"), EntryEnd::Done);
  EXPECT_EQ(d.console.transcript(), tenSines);
  EXPECT_EQ(d.stackText(), " 100");
  EXPECT_EQ(d.entry.state().RP, 0);
  EXPECT_EQ(d.entry.state().I, " 100 10 0 TEST");
}

TEST(ControlWords, LoopsOfTheTypedLineEncloseTheLoopsOfTest) {
  EntryDriver d;
  ASSERT_EQ(d.enter(kStart, "3 0 DO 2 0 TEST R@ . LOOP"), EntryEnd::Done);
  EXPECT_EQ(d.console.transcript(),
            " 0 \n .309016994374947 \n 0 \n"
            " 0 \n .309016994374947 \n 1 \n"
            " 0 \n .309016994374947 \n 2 \n");
  EXPECT_EQ(d.stackText(), " 100");
}

struct RefusedCase {
  std::string line;
  std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << "'" << c.line << "'"; }

class RefusedLines : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedLines, PrintTheirMessageAndRestart) {
  const RefusedCase& c = GetParam();
  EntryDriver d;
  ASSERT_EQ(d.enterLines(kStart, {c.line, "5"}), EntryEnd::Done);
  EXPECT_EQ(d.console.transcript(), c.message + "\n") << c.line;
  EXPECT_EQ(d.stackText(), " 100 5") << c.line;
  EXPECT_EQ(d.entry.state().RP, 0) << c.line;
}

std::string repeated(const std::string& text, int times) {
  std::string line;
  for (int i = 0; i < times; ++i) line += text;
  return line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedLines,
    ::testing::Values(
        RefusedCase{"1 IF 5", "IF?"},
        RefusedCase{"1 IF 5 THE", "IF?"},
        RefusedCase{"0 IF 5 ELSE 6", "IF?"},  // "ELSE" skips to a "THEN" after it
        RefusedCase{"ELSE", "IF?"},
        RefusedCase{"UNTIL", "UNTIL?"},
        RefusedCase{"1 >R BEGIN 2 >R 0 UNTIL", "UNTIL?"},
        RefusedCase{"BEGIN 3 0 DO 0 UNTIL", "UNTIL?"},
        RefusedCase{"LOOP", "LOOP?"},
        RefusedCase{"3 0 DO 7 >R LOOP", "LOOP?"},
        RefusedCase{"3 0 DO BEGIN LOOP", "LOOP?"},
        RefusedCase{"3 0 DO R> DROP LOOP", "LOOP?"},
        RefusedCase{"DO", "STACK EMPTY"},  // start value as index, slot 1 as limit
        RefusedCase{"DROP IF", "STACK EMPTY"},
        RefusedCase{"DROP =", "STACK EMPTY"},
        RefusedCase{repeated("BEGIN ", 41), "STACK FULL"},
        RefusedCase{repeated("0 0 DO ", 14), "STACK FULL"}));

TEST(ControlWords, ReturnStackTakes40LoopSlots) {
  EntryDriver d;
  ASSERT_EQ(d.enter(kStart, repeated("BEGIN ", 40)), EntryEnd::Done);
  EXPECT_EQ(d.entry.state().RP, 40);
  ASSERT_EQ(d.enter(kStart, repeated("0 0 DO ", 13) + "1 >R"), EntryEnd::Done);
  EXPECT_EQ(d.entry.state().RP, 40);
  EXPECT_EQ(d.console.transcript(), "");
}

}  // namespace
}  // namespace numentry
