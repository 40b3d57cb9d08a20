// Arithmetic and math words: operand order, the power rules in their order,
// the stored constants (not the exact mathematical ones), extended-precision
// intermediates, the random generator, and the arithmetic errors.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "numentry/entry_test_support.h"
#include "numentry/number_text.h"

namespace numentry {
namespace {

// One typed line and the text its result must print as. Comparing text at 15 digits hides
// differences in the last bits of a double; tests that need the exact bits compare doubles
// instead. A non-negative number prints with a leading space and without a zero before the point,
// so .25 is " .25".
struct ResultCase {
  std::string line;
  std::string top;  // NumberText(S(SP), 15) after the line, start value 0
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Failures then show the typed line.
void PrintTo(const ResultCase& c, std::ostream* os) { *os << "'" << c.line << "'"; }

class MathLines : public ::testing::TestWithParam<ResultCase> {};

// Each case builds its own driver, so neither stack contents nor the random seed pass from one
// case to the next.
TEST_P(MathLines, LeaveTheirResultOnTop) {
  const ResultCase& c = GetParam();
  EntryDriver d;
  ASSERT_EQ(d.enter(0, c.line), EntryEnd::Done);
  EXPECT_EQ(NumberText(d.top(), 15), c.top) << c.line;
  // The start value sits in slot 2. "7 2 -" fills slots 3 and 4, and the two-operand form puts its
  // result back in slot 3.
  EXPECT_EQ(d.entry.state().SP, 3) << c.line;  // one result above the start value
  EXPECT_EQ(d.console.transcript(), "") << c.line;
}

// Negative halves tell INT, which rounds down, from FIX, which cuts towards zero. The last case
// gives 1E-600, which the extended format holds but a double rounds to 0: underflow is a result,
// not an error.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, MathLines,
    ::testing::Values(ResultCase{"7 2 -", " 5"}, ResultCase{"7 2 /", " 3.5"},
                      ResultCase{"7 2 +", " 9"}, ResultCase{"7 2 *", " 14"},
                      ResultCase{"-3 ABS", " 3"}, ResultCase{"0 SGN", " 0"},
                      ResultCase{"-7 SGN", "-1"}, ResultCase{"3 SGN", " 1"},
                      ResultCase{"-2.5 INT", "-3"}, ResultCase{"2.5 INT", " 2"},
                      ResultCase{"-2.5 FIX", "-2"}, ResultCase{"2.7 FIX", " 2"},
                      ResultCase{"1E20 INT", " 1E+20"}, ResultCase{"4 INV", " .25"},
                      ResultCase{"16 SQR", " 4"}, ResultCase{"1E-300 1E-300 *", " 0"}));

// The cases follow the order of the rules: y = 0 is tested before x = 0, so "0 0 ^" is 1. Whole
// powers below 65536 are multiplied out: for 10, binary 1010, 2 goes to 4, 32 and 1024. From 65536
// on, the logarithm of |x| is used and the sign comes from whether y is odd, hence the pair 65536
// and 65537. 1E20 and 1E30 lie beyond 2^64 and take the general formula.
INSTANTIATE_TEST_SUITE_P(
    Power, MathLines,
    ::testing::Values(ResultCase{"0 0 ^", " 1"}, ResultCase{"-5 0 ^", " 1"},
                      ResultCase{"0 2 ^", " 0"}, ResultCase{"0 .5 ^", " 0"},
                      ResultCase{"-2 2 ^", " 4"}, ResultCase{"2 10 ^", " 1024"},
                      ResultCase{"-2 3 ^", "-8"}, ResultCase{"2 -2 ^", " .25"},
                      ResultCase{"-2 -3 ^", "-.125"}, ResultCase{"2 1023 ^", " 8.98846567431158E+307"},
                      ResultCase{"10 -5000 ^", " 0"},  // 10^5000 overflows even extended; 1/inf is 0
                      ResultCase{"2 .5 ^", " 1.4142135623731"},
                      ResultCase{"-1 65536 ^", " 1"}, ResultCase{"-1 65537 ^", "-1"},
                      ResultCase{"-1.0001 65537 ^", "-701.606241310751"},
                      ResultCase{".5 1E20 ^", " 0"}, ResultCase{"1 1E30 ^", " 1"},
                      ResultCase{"8 QUR", " 2"}, ResultCase{"27 QUR", " 3"},
                      ResultCase{"0 QUR", " 0"}));

// Inverse secants of negative x are shifted by -pi: "-2 ASC" is atan(sqrt(3)) - pi, or 1.0472 -
// 3.1416 = -2.0944. For positive x the shift is 0.
INSTANTIATE_TEST_SUITE_P(
    Transcendental, MathLines,
    ::testing::Values(ResultCase{"0 EXP", " 1"}, ResultCase{"1 EXP", " 2.71828182845905"},
                      ResultCase{"-800 EXP", " 0"}, ResultCase{"1 LN", " 0"},
                      // The stored ln 10 lies just above ln 10.
                      ResultCase{"10 LOG", " .999999999999998"},
                      ResultCase{"1000 LOG", " 2.99999999999999"}, ResultCase{"100 LOG", " 2"},
                      ResultCase{"0 SIN", " 0"}, ResultCase{"0 COS", " 1"},
                      ResultCase{"0 TAN", " 0"}, ResultCase{"0 SEC", " 1"},
                      ResultCase{"PI 2 / CSC", " 1"}, ResultCase{"PI 4 / COT", " 1"},
                      ResultCase{"1 ATN", " .785398163397448"},
                      ResultCase{".5 ASN", " .523598775598299"},
                      ResultCase{"0 ACS", " 1.5707963267949"}, ResultCase{"0 ACT", " 1.5707963267949"},
                      // The stored pi/2 minus the exact atan(1) shows in the last digits.
                      ResultCase{"1 ACT", " .785398163397452"},
                      ResultCase{"2 ASC", " 1.0471975511966"}, ResultCase{"-2 ASC", "-2.09439510239319"},
                      ResultCase{"1 ASC", " 0"}, ResultCase{"-1 ASC", "-3.14159265358979"},
                      ResultCase{"2 ACC", " .523598775598299"}, ResultCase{"-2 ACC", "-2.61799387799149"},
                      // x^2 - 1 = 1E400 exists only in the extended format.
                      ResultCase{"1E200 ACC", " 1E-200"}));

TEST(MathWords, WholePowersAreRoundedOnceFromExtended) {
  // Squaring in double would round 7^12 and 7^20 on the way and miss the
  // nearest double of 7^21.
  EntryDriver d;
  // The exponent 21 is binary 10101, so the running value passes through 7^2, 7^5, 7^10 and 7^20
  // to 7^21. That last value is below 2^64 and fits the 64-bit significand, which leaves the store
  // into S as the only rounding.
  ASSERT_EQ(d.enter(0, "7 21 ^"), EntryEnd::Done);
  EXPECT_EQ(d.top(), static_cast<double>(558545864083284007LL));
}

TEST(MathWords, ConstantsAreTheStoredDecimals) {
  EntryDriver d;
  // Results fill slots 3 to 7 in typing order; the lone 1 takes slot 6. "0 ACS" leaves the half-pi
  // constant itself because atan(0) is 0, and "-1 ASC" leaves minus the pi constant because its
  // arctangent part is 0.
  ASSERT_EQ(d.enter(0, "PI RAD 0 ACS 1 -1 ASC"), EntryEnd::Done);
  const EntryState& st = d.entry.state();
  EXPECT_EQ(st.S[3], 3.14159265358979);
  EXPECT_NE(st.S[3], 3.141592653589793);  // not the double nearest to pi
  EXPECT_EQ(st.S[4], 57.2957795130823);
  EXPECT_EQ(st.S[5], 1.5707963267949);
  EXPECT_EQ(st.S[7], -3.14159265358979);
}

TEST(MathWords, RandomSequenceIsTheSameAtEveryStartAndSurvivesEntries) {
  EntryDriver d;
  EXPECT_EQ(d.entry.state().RandomSeed, 0xFFFFFFFFu);
  ASSERT_EQ(d.enter(0, "5 RND"), EntryEnd::Done);
  EXPECT_EQ(d.stackText(), " 0 .968620060943067");  // the 5 is replaced
  // From the seed 2^32 - 1 the product wraps to -134775813, and adding 1 gives 2^32 - 134775812 =
  // 4160191484. Half of that over 2^31 is the .9686 above.
  EXPECT_EQ(d.entry.state().RandomSeed, 4160191484u);
  // RND overwrites the start value, so the second DROP finds nothing left and the line fails. The
  // seed is not rolled back, which makes the last RND the third draw.
  ASSERT_EQ(d.enterLines(0, {"RND DROP DROP", "RND"}), EntryEnd::Done);
  EXPECT_EQ(d.stackText(), " .519515969324857");  // the second draw was on the failed line
  EXPECT_EQ(d.entry.state().RandomSeed, 2231304098u);
}

TEST(MathWords, TwoOperandWordsBelowTheStartValue) {
  EntryDriver d;
  ASSERT_EQ(d.enter(7, "+"), EntryEnd::Done);  // slot 1 (0) + start value
  EXPECT_EQ(d.top(), 7);
  EXPECT_EQ(d.entry.state().SP, 1);
  // Slot 1 still holds the 7 of the previous entry. The failed line's writes to slots 0 and 1
  // stay; the DROP on the next line removes the start value and so exposes slot 1.
  ASSERT_EQ(d.enterLines(3, {"+ +", "DROP"}), EntryEnd::Done);
  EXPECT_EQ(d.console.transcript(), "STACK EMPTY\n");
  EXPECT_EQ(d.top(), 10);  // the first "+" stored 7 + 3 in slot 1
  EXPECT_EQ(d.entry.state().S[0], 10);  // the second one 0 + 10 in slot 0
}

struct ErrorCase {
  std::string line;
  std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << "'" << c.line << "'"; }

class ArithmeticErrors : public ::testing::TestWithParam<ErrorCase> {};

// The "5" typed after the refused line shows that the entry restarted with its start value and
// nothing left over from the failed line.
TEST_P(ArithmeticErrors, RestartTheEntryAndLeaveSFinite) {
  const ErrorCase& c = GetParam();
  EntryDriver d;
  ASSERT_EQ(d.enterLines(2, {c.line, "5"}), EntryEnd::Done);
  EXPECT_EQ(d.console.transcript(), c.message + "\n") << c.line;
  EXPECT_EQ(d.stackText(), " 2 5") << c.line;
  // Checks the whole array, including slots above SP, since a refused result must not be written
  // anywhere.
  for (double v : d.entry.state().S) EXPECT_TRUE(std::isfinite(v)) << c.line;
}

// ASN, ACS and ACC divide by a square root that is 0 at x = 1 and -1, so these arguments are
// refused even where the angle itself exists.
INSTANTIATE_TEST_SUITE_P(
    DivisionByZero, ArithmeticErrors,
    ::testing::Values(ErrorCase{"1 0 /", "DIVISION BY ZERO"}, ErrorCase{"0 0 /", "DIVISION BY ZERO"},
                      ErrorCase{"0 INV", "DIVISION BY ZERO"}, ErrorCase{"0 CSC", "DIVISION BY ZERO"},
                      ErrorCase{"0 COT", "DIVISION BY ZERO"}, ErrorCase{"1 ASN", "DIVISION BY ZERO"},
                      ErrorCase{"-1 ASN", "DIVISION BY ZERO"}, ErrorCase{"1 ACS", "DIVISION BY ZERO"},
                      ErrorCase{"1 ACC", "DIVISION BY ZERO"}, ErrorCase{"-1 ACC", "DIVISION BY ZERO"},
                      ErrorCase{"0 -1 ^", "DIVISION BY ZERO"}, ErrorCase{"0 -.5 ^", "DIVISION BY ZERO"}));

// Most of these results are finite in extended precision and become infinite only on conversion to
// double: 1E308 times 10 is 1E309, and e^710 is about 2.2E308 against a limit near 1.8E308. "10
// 5000 ^" is infinite already in extended, and "-2 65537 ^" reaches minus infinity, which counts
// as overflow too.
INSTANTIATE_TEST_SUITE_P(
    Overflow, ArithmeticErrors,
    ::testing::Values(ErrorCase{"1E308 10 *", "OVERFLOW"}, ErrorCase{"1E308 1E308 +", "OVERFLOW"},
                      ErrorCase{"-1E308 1E308 -", "OVERFLOW"}, ErrorCase{"1E308 .1 /", "OVERFLOW"},
                      ErrorCase{"710 EXP", "OVERFLOW"}, ErrorCase{"10 400 ^", "OVERFLOW"},
                      ErrorCase{"10 5000 ^", "OVERFLOW"}, ErrorCase{"1E-300 -2 ^", "OVERFLOW"},
                      ErrorCase{"2 70000 ^", "OVERFLOW"}, ErrorCase{"2 1E20 ^", "OVERFLOW"},
                      ErrorCase{"1E-310 INV", "OVERFLOW"}, ErrorCase{"-2 65537 ^", "OVERFLOW"}));

// The argument is tested before the function is called, so "0 LN" is refused here instead of
// yielding minus infinity and an overflow. "-8 QUR" fails although -2 is a real cube root, because
// QUR is a power with the fractional exponent 1/3.
INSTANTIATE_TEST_SUITE_P(
    InvalidArgument, ArithmeticErrors,
    ::testing::Values(ErrorCase{"-1 SQR", "INVALID ARGUMENT"}, ErrorCase{"2 ASN", "INVALID ARGUMENT"},
                      ErrorCase{"-2 ACS", "INVALID ARGUMENT"}, ErrorCase{".5 ASC", "INVALID ARGUMENT"},
                      ErrorCase{"0 ACC", "INVALID ARGUMENT"}, ErrorCase{"0 LN", "INVALID ARGUMENT"},
                      ErrorCase{"-1 LN", "INVALID ARGUMENT"}, ErrorCase{"0 LOG", "INVALID ARGUMENT"},
                      ErrorCase{"-2 .5 ^", "INVALID ARGUMENT"}, ErrorCase{"-8 QUR", "INVALID ARGUMENT"},
                      ErrorCase{"-2 1E20 ^", "INVALID ARGUMENT"}));  // e^(y ln x) with x < 0

}  // namespace
}  // namespace numentry
