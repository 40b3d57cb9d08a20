/*
 * Checks the strict line test from both sides: which lines it accepts, and which fault and text it
 * reports for the others. The last test then runs accepted lines through a real interpreter on a
 * scripted console. That ties the check to the values the token loop computes, so the two cannot
 * drift apart unnoticed for these lines.
 */
#include "numentry/line_check.h"

#include <gtest/gtest.h>

#include <string>

#include "numentry/fake_entry_console.h"
#include "numentry/number_entry.h"

namespace numentry {
namespace {

using Kind = LineFault::Kind;

TEST(StrictLineFaultTest, AcceptsWordsAndWholeNumbersOnly) {
  for (const char* line : {"10e6", "4 +", "  DUP . 8388608  ", "REF .5 +", "&H10 2 *", "1 IF 5 ELSE 6 THEN",
                           "3 0 DO R@ LOOP", "-4", "\"5 6\"", "\"5 6\"  ", "2 SQUARE",
                           "R>D D>R S? CLS", "BYE"}) {
    EXPECT_EQ(strictLineFault(line), std::nullopt) << '\'' << line << '\'';
  }
}

TEST(StrictLineFaultTest, NamesTheFirstTokenTheLoopWouldReadAsZeroOrInPart) {
  struct Case {
    const char* line;
    Kind kind;
    const char* text;
  };
  // The reported text is exact: "10 MHz" passes its 10 and names only "MHz", while "10MHz" is one
  // token and is named whole. A comma inside quotes stays in the item, so "1,2" there is an
  // unknown token and not dropped text.
  const Case cases[] = {
      {"10MHz", Kind::UnknownToken, "10MHz"},
      {"10 MHz", Kind::UnknownToken, "MHz"},
      {"1e7 SQRT", Kind::UnknownToken, "SQRT"},
      {"0x989680", Kind::UnknownToken, "0x989680"},
      {"--help", Kind::UnknownToken, "--help"},
      {"dup", Kind::UnknownToken, "dup"},  // letters are not folded
      {"1\t2", Kind::UnknownToken, "1\t2"},
      {"1 IF 9 XTHENX 4", Kind::UnknownToken, "XTHENX"},
      {"5 ABC DEF", Kind::UnknownToken, "ABC"},
      {"10,000,000", Kind::TextAfterItem, ",000,000"},
      {"10,", Kind::TextAfterItem, ","},
      {"\"5 6\" +", Kind::TextAfterItem, " +"},
      {"xyz,1", Kind::TextAfterItem, ",1"},  // the dropped text first
      {"\"1,2\" DROP", Kind::TextAfterItem, " DROP"},
      {"\"1,2\"", Kind::UnknownToken, "1,2"},
      {"", Kind::NoToken, ""},
      {"   ", Kind::NoToken, ""},
      {"\"\"", Kind::NoToken, ""},
      {"\"  \"  ", Kind::NoToken, ""},
  };
  for (const Case& c : cases) {
    const std::optional<LineFault> fault = strictLineFault(c.line);
    // Stops the test before the dereferences below when no fault came back.
    ASSERT_TRUE(fault) << '\'' << c.line << '\'';
    EXPECT_EQ(fault->kind, c.kind) << '\'' << c.line << '\'';
    EXPECT_EQ(fault->text, c.text) << '\'' << c.line << '\'';
  }
}

// What the check accepts is what runs: every token the loop reads was
// checked, so a line that passes gives the value the words say. A line
// that fails would give 0 or the leading number instead.
TEST(StrictLineFaultTest, AcceptedLinesRunAsWritten) {
  struct Case {
    const char* line;
    double value;
  };
  // A 1 before "IF" leads to the "ELSE" part, hence 6. Each result is exact in a double, so plain
  // equality works.
  const Case cases[] = {{"10e6", 1e7}, {"&HA 1 +", 11}, {"\"5 6\"", 6}, {"1 IF 5 ELSE 6 THEN", 6}, {".5 2 *", 1}};
  for (const Case& c : cases) {
    ASSERT_EQ(strictLineFault(c.line), std::nullopt) << c.line;
    FakeEntryConsole console({c.line});
    NumberEntry entry(console);
    // The console holds a single line, so a failing word would restart, find no more input and
    // give EndOfInput instead of Done.
    ASSERT_EQ(entry.run(0, 0), EntryEnd::Done) << c.line;
    EXPECT_EQ(entry.top(), c.value) << c.line;
  }
}

}  // namespace
}  // namespace numentry
