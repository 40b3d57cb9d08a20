// Found by fuzzing the interpreter.
//
// "REF" pushed the reference frequency as
// it came, and a status reply can read as an infinite reference (positions 3
// to 17 holding "1E999", say). The stack is to hold only finite values, so
// "REF" now refuses such a reference the way the number fallback refuses an
// oversized number: "OVERFLOW", and the entry reads a new line.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numentry/entry_test_support.h"

namespace numentry {
namespace {

TEST(RefRegression, RefusesAReferenceThatIsNotFinite) {
  for (double reference :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    EntryDriver d;
    ASSERT_EQ(d.enterLines(7, {"REF 1 +", "2 +"}, reference), EntryEnd::Done) << reference;
    EXPECT_EQ(d.console.transcript(), "OVERFLOW\n") << reference;
    EXPECT_EQ(d.console.linesRead(), 2);
    EXPECT_EQ(d.top(), 9) << "the restart kept the start value";
    for (double slot : d.entry.state().S) EXPECT_TRUE(std::isfinite(slot)) << reference;
  }
}

TEST(RefRegression, FiniteReferencesStillPushUnchanged) {
  for (double reference : {0.0, 50255000.0, std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min()}) {
    EntryDriver d;
    ASSERT_EQ(d.enterLines(1, {"REF"}, reference), EntryEnd::Done);
    EXPECT_EQ(d.top(), reference);
    EXPECT_EQ(d.console.transcript(), "");
  }
}

// 'DO' with only slot 1 and the start value below it leaves SP at -1 on its
// way to "STACK EMPTY"; when the input then ended, the entry returned with SP
// still there, and top() would have read below the stack.
TEST(RestartRegression, InputEndingAfterARestartLeavesTheStackPointerInRange) {
  for (const char* line : {"DROP DO", "DO", "+ +", ">R >R"}) {
    EntryDriver d;
    ASSERT_EQ(d.enterLines(7, {line}), EntryEnd::EndOfInput) << line;
    EXPECT_EQ(d.console.transcript(), "STACK EMPTY\n") << line;
    EXPECT_EQ(d.entry.state().SP, 1) << line;
    EXPECT_EQ(d.entry.state().RP, 0) << line;
  }
}

}  // namespace
}  // namespace numentry
