#include "app/calculator.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/command_entry_console.h"
#include "numentry/number_entry.h"

namespace app {
namespace {

struct Case {
  std::string expression;
  std::string out;
  std::string err;
  int status;
};

TEST(Calculator, ExpressionsAndWhatTheyPrint) {
  const Case cases[] = {
      {"1 2 +", " 3\n", "", 0},
      {"", " 0\n", "", 0},
      {"   ", " 0\n", "", 0},
      {"4 +", " 4\n", "", 0},
      {"1 3 /", " .333333333333333\n", "", 0},
      {"1E20", " 1E+20\n", "", 0},
      {"-2.5", "-2.5\n", "", 0},
      {"2 CUBE", " 8\n", "", 0},
      // The typed-line rule: the first item only.
      {"1,2", " 1\n", "", 0},
      {"\"5 6\" +", " 6\n", "", 0},
      // No device: REF is 0.
      {"REF", " 0\n", "", 0},
      // Printing words write their lines first; the top of the stack last.
      {"7 .", " 7 \n 0\n", "", 0},
      {"1 2 3 . . .", " 3 \n 2 \n 1 \n 0\n", "", 0},
      // TEST takes its two values; the start value is on top again.
      {"3 0 TEST", " 0 \n .309016994374947 \n .587785252292473 \n 0\n", "", 0},
      // CLS has no screen here.
      {"CLS 9", " 9\n", "", 0},
      {"5 . CLS 6 .", " 5 \n 6 \n 0\n", "", 0},
      // BYE and STOP end at once, status 0, no top of stack.
      {"BYE", "", "", 0},
      {"STOP", "", "", 0},
      {"5 . BYE 6 .", " 5 \n", "", 0},
      // A failed line: stdout gets nothing; what was printed before the
      // failure goes to stderr, in front of the message.
      {"DROP DROP", "", "STACK EMPTY\n", 1},
      {"1 0 /", "", "DIVISION BY ZERO\n", 1},
      {"1 IF 5", "", "IF?\n", 1},
      {"5 . 6 . DROP DROP DROP DROP", "", " 5 \n 6 \nSTACK EMPTY\n", 1},
      {"5 . 1 0 /", "", " 5 \nDIVISION BY ZERO\n", 1},
      {"R>", "", "RETURN STACK EMPTY\n", 1},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    const int status = runCalculator(c.expression, out, err);
    EXPECT_EQ(out.str(), c.out) << c.expression;
    EXPECT_EQ(err.str(), c.err) << c.expression;
    EXPECT_EQ(status, c.status) << c.expression;
  }
}

// The console reads exactly one line; the interpreter's request for a
// second one is how a failed line shows.
TEST(CommandEntryConsole, OneLineThenTheEntryEnds) {
  std::ostringstream out;
  CommandEntryConsole console(out, out);
  numentry::NumberEntry entry(console);
  console.setLine("1 0 /");
  EXPECT_EQ(entry.run(10, 0), numentry::EntryEnd::EndOfInput);
  console.finish(false);
  EXPECT_EQ(console.takeRestartMessage(), "DIVISION BY ZERO");
  EXPECT_EQ(console.takeRestartMessage(), std::nullopt);
  EXPECT_EQ(out.str(), "");

  // The same console, a good line: Done, no message, and the start value
  // comes in front of the line as after key F.
  console.setLine("4 +");
  EXPECT_EQ(entry.run(10, 0), numentry::EntryEnd::Done);
  console.finish(true);
  EXPECT_EQ(entry.top(), 14);
  EXPECT_EQ(console.takeRestartMessage(), std::nullopt);
}

TEST(CommandEntryConsole, PartialLinesAreNotLost) {
  std::ostringstream out;
  CommandEntryConsole console(out, out);
  console.print("a");
  console.endLine();
  console.print("b");
  console.print("c");
  console.finish(true);
  EXPECT_EQ(out.str(), "a\nbc\n");
}

// Held back, the printed lines go to stdout only when the line has run to
// its end and to the failure stream otherwise; past the bound they go to
// stdout as they come, and what follows too, the failure's included.
TEST(CommandEntryConsole, HeldOutputGoesWhereTheLineEnded) {
  struct HoldCase {
    const char* name;
    std::size_t holdUpTo;
    bool ranToEnd;
    std::string out;
    std::string failed;
  };
  const HoldCase cases[] = {
      {"held, ran to its end", 100, true, "one\ntwo\nthree\n", ""},
      {"held, failed", 100, false, "", "one\ntwo\nthree\n"},
      {"past the bound, failed", 5, false, "one\ntwo\nthree\n", ""},
      {"not held, failed", 0, false, "one\ntwo\nthree\n", ""},
  };
  for (const HoldCase& c : cases) {
    std::ostringstream out, failed;
    CommandEntryConsole console(out, failed, c.holdUpTo);
    for (const char* line : {"one", "two", "three"}) {
      console.print(line);
      console.endLine();
    }
    if (c.holdUpTo == 100) {
      EXPECT_EQ(out.str(), "") << c.name;  // nothing yet
    }
    EXPECT_EQ(&console.finish(c.ranToEnd), c.out.empty() ? static_cast<std::ostream*>(&failed) : &out) << c.name;
    EXPECT_EQ(out.str(), c.out) << c.name;
    EXPECT_EQ(failed.str(), c.failed) << c.name;
  }
}

}  // namespace
}  // namespace app
