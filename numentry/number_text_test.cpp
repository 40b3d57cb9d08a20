#include "numentry/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace numentry {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct TextCase {
  double x;
  int digits;
  const char* expected;
};

TEST(NumberTextTest, LaysOutDigitsByMagnitude) {
  const TextCase cases[] = {
      {50255000, 15, " 50255000"},
      {-12.5, 15, "-12.5"},
      {12.34, 15, " 12.34"},
      {0.5, 15, " .5"},
      {0.05, 15, " .05"},
      {-0.05, 15, "-.05"},
      {1e20, 15, " 1E+20"},
      {-1e20, 15, "-1E+20"},
      {1.5e-16, 15, " 1.5E-16"},
      {1, 7, " 1"},
      {5, 15, " 5"},
      // The edges of the plain forms at 15 digits.
      {1e14, 15, " 100000000000000"},
      {1e15, 15, " 1E+15"},
      {999999999999999.4, 15, " 999999999999999"},
      {1e-15, 15, " .000000000000001"},
      {1e-16, 15, " 1E-16"},
      {1.5e-15, 15, " 1.5E-15"},
      {0.123456789012345678, 15, " .123456789012346"},
      {123456789012345678.0, 15, " 1.23456789012346E+17"},
      {std::numeric_limits<double>::max(), 15, " 1.79769313486232E+308"},
      {std::numeric_limits<double>::denorm_min(), 15, " 4.94065645841247E-324"},
      // 32-bit values, widened: their binary noise is rounded away.
      {static_cast<double>(0.3f), 7, " .3"},
      {static_cast<double>(-0.1f), 7, "-.1"},
      {1234567, 7, " 1234567"},
      {12345678, 7, " 1.234568E+7"},
      {16777216, 7, " 1.677722E+7"},
      {1e-7, 7, " .0000001"},
      {1.5e-7, 7, " 1.5E-7"},
      {1e-8, 7, " 1E-8"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(NumberText(c.x, c.digits), c.expected) << c.x << " with " << c.digits << " digits";
  }
}

TEST(NumberTextTest, RoundsTheExactBinaryValueTiesToEven) {
  const TextCase cases[] = {
      // Carry into a new digit moves the layout from fraction to integer.
      {9.9999999999999964, 15, " 10"},
      // Written as ...995 but stored just below the half-way point.
      {9.999999999999995, 15, " 9.99999999999999"},
      // Exact halves (representable) go to the even neighbour.
      {100000000000000.5, 15, " 100000000000000"},
      {100000000000001.5, 15, " 100000000000002"},
      {999999999999999.5, 15, " 1E+15"},
      {8388608.5, 7, " 8388608"},
      {8388609.5, 7, " 8388610"},
      {2.5, 1, " 2"},
      {3.5, 1, " 4"},
      {0.35, 1, " .3"},  // 0.34999999999999997...
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(NumberText(c.x, c.digits), c.expected) << c.x << " with " << c.digits << " digits";
  }
}

TEST(NumberTextTest, ZeroAndNonFiniteValues) {
  EXPECT_EQ(NumberText(0.0, 15), " 0");
  EXPECT_EQ(NumberText(-0.0, 15), " 0");
  EXPECT_EQ(NumberText(0.0, 7), " 0");
  EXPECT_EQ(NumberText(std::numeric_limits<double>::quiet_NaN(), 15), " NAN");
  EXPECT_EQ(NumberText(-std::numeric_limits<double>::quiet_NaN(), 15), " NAN");
  EXPECT_EQ(NumberText(kInf, 15), " INF");
  EXPECT_EQ(NumberText(-kInf, 7), "-INF");
}

TEST(NumberTextTest, DigitCountIsClamped) {
  EXPECT_EQ(NumberText(2.5, 0), " 2");
  EXPECT_EQ(NumberText(37, -3), " 4E+1");
  EXPECT_EQ(NumberText(0.1, 40), " .10000000000000001");
}

struct ValueCase {
  const char* text;
  double expected;
};

TEST(NumberValueTest, RadixForms) {
  const ValueCase cases[] = {
      {"&H10", 16},
      {"&h1f", 31},
      {"&HaBc", 0xABC},
      {"&B101", 5},
      {"&b2", 0},  // 2 is no binary digit
      {"&O17", 15},
      {"&o17", 15},
      {"&Q17", 15},
      {"&17", 15},  // a bare octal digit starts the number
      {"&8", 0},
      {"&", 0},
      {"&HG", 0},
      {"&H10Z", 16},
      {" \t&H10", 16},
      // Taken as signed 64-bit; longer digit runs keep their low 64 bits.
      {"&HFFFFFFFFFFFFFFFF", -1},
      {"&H1FFFFFFFFFFFFFFFF", -1},
      {"&H8000000000000000", -9223372036854775808.0},
      {"&H7FFFFFFFFFFFFFFF", 9223372036854775807.0},
      {"&O1777777777777777777777", -1},
      {"&B10000000000000000000000000000000000000000000000000000000000000001", 1},
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(NumberValue(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(NumberValueTest, DecimalForms) {
  const ValueCase cases[] = {
      {"1E3", 1000},
      {"1D3", 1000},
      {"1e3", 1000},
      {"1d3", 1000},
      {"1E+3", 1000},
      {"1E-3", 0.001},
      {"12abc", 12},
      {".x", 0},
      {"xyz", 0},
      {"", 0},
      {"-", 0},
      {"+", 0},
      {".", 0},
      {".E2", 0},
      {"E5", 0},
      {"  -2.5", -2.5},
      {"\t\n 7", 7},
      {"+5", 5},
      {"-.5", -0.5},
      {".5", 0.5},
      {"1.", 1},
      {"1.E2", 100},
      {"0.05", 0.05},
      {"50255000.5Hz  ", 50255000.5},
      {"50255000.000000", 50255000},
      {"1 2", 1},
      {"1,5", 1},
      {"- 5", 0},
      {"1.2.3", 1.2},
      // An exponent letter without digits leaves the number standing.
      {"1E", 1},
      {"1E+", 1},
      {"1E-x", 1},
      {"2.5Dz", 2.5},
      // Leading zeros are not significant digits.
      {"0000000000000000000001.5", 1.5},
      {"0.0000000000000000000000123", 1.23e-23},
      {"1000000000000000000000000000000", 1e30},
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(NumberValue(c.text), c.expected) << '"' << c.text << '"';
  }
}

// Read whole: what a strict line accepts as a number. Every text here that
// passes must also read as NumberValue does, to its last character.
TEST(IsNumberTextTest, OnlyTextsTheNumberRuleReadsToTheirEnd) {
  struct Case {
    const char* text;
    bool whole;
  };
  const Case cases[] = {
      {"10e6", true},     {"-4", true},       {".5", true},       {"5.", true},
      {"+7", true},       {"1D3", true},      {"1d-3", true},     {"1E+3", true},
      {"&H1F", true},     {"&h1f", true},     {"&B101", true},    {"&O17", true},
      {"&17", true},      {"\t5", true},      {"1e999", true},    {"&HFFFFFFFFFFFFFFFFFF", true},
      {"10MHz", false},   {"10,000", false},  {"1e", false},      {"1e+", false},
      {"1E3x", false},    {"&H", false},      {"&", false},       {"&8", false},
      {"&B102", false},   {"&HG", false},     {"0x989680", false}, {"xyz", false},
      {"", false},        {"+", false},       {"-.", false},      {"5\t", false},
      {"1\t2", false},    {"1..2", false},    {".x", false},      {"12abc", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isNumberText(c.text), c.whole) << '"' << c.text << '"';
  }
}

TEST(NumberValueTest, UsesEighteenSignificantDigits) {
  // 2^53 + 1 lies exactly half-way between two doubles; a tie goes to the
  // even neighbour 2^53, anything above it to 2^53 + 2. The 18th digit still
  // lifts the value off the tie, the 19th no longer does.
  EXPECT_EQ(NumberValue("9007199254740993.01"), 9007199254740994.0);
  EXPECT_EQ(std::strtod("9007199254740993.001", nullptr), 9007199254740994.0);
  EXPECT_EQ(NumberValue("9007199254740993.001"), 9007199254740992.0);
  EXPECT_EQ(NumberValue("9007199254740993.00000000001"), 9007199254740992.0);
  EXPECT_EQ(NumberValue("9007199254740993000000000001"),
            std::strtod("9007199254740993000000000000", nullptr));
  // Digits past the 18th before the point still scale the value.
  EXPECT_EQ(NumberValue("12345678901234567890123"), std::strtod("123456789012345678e5", nullptr));
  EXPECT_EQ(NumberValue("1234567890123456789.99"), std::strtod("123456789012345678e1", nullptr));
}

TEST(NumberValueTest, ExtremeExponents) {
  EXPECT_EQ(NumberValue("1E400"), kInf);
  EXPECT_EQ(NumberValue("-1E400"), -kInf);
  EXPECT_EQ(NumberValue("1E99999999999999999999"), kInf);
  EXPECT_EQ(NumberValue("1" + std::string(400, '0')), kInf);
  EXPECT_EQ(NumberValue("4.9406564584124654E-324"), std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(NumberValue("1E-400"), 0.0);
  EXPECT_EQ(NumberValue("1E-99999999999999999999"), 0.0);
  EXPECT_EQ(NumberValue("." + std::string(400, '0') + "1"), 0.0);
  // No negative zero, whichever way the zero arises.
  EXPECT_FALSE(std::signbit(NumberValue("-1E-400")));
  EXPECT_FALSE(std::signbit(NumberValue("-0")));
  EXPECT_FALSE(std::signbit(NumberValue("-0.000E5")));
}

TEST(NumberValueTest, ReadsBackWhatNumberTextWrites) {
  // The interpreter puts NumberText of its start value in front of the typed
  // line, so every 15-digit text must come back as the 15-digit rounding.
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> logMagnitude(-320.0, 308.0);
  char expected[64];
  for (int i = 0; i < 200000; ++i) {
    double x;
    if (i % 2 == 0) {
      const std::uint64_t bits = random();
      std::memcpy(&x, &bits, sizeof x);
      if (!std::isfinite(x)) continue;
    } else {
      x = std::pow(10.0, logMagnitude(random)) * ((random() & 1) ? -1 : 1);
    }
    std::snprintf(expected, sizeof expected, "%.14e", x);
    const std::string text = NumberText(x, 15);
    const double back = NumberValue(text);
    ASSERT_EQ(back, std::strtod(expected, nullptr)) << "x = " << expected << ", text '" << text << "'";
  }
}

// The extent of the number text is what the reading rule took, to the
// character: what a caller finds behind it is the rest of the text.
TEST(NumberTextLengthTest, IsWhatNumberValueReads) {
  struct LengthCase {
    const char* text;
    std::size_t length;
  };
  const LengthCase cases[] = {
      {"10000000", 8}, {"10000000Hz", 8}, {"10000000.5 hz", 10}, {"  -4", 4}, {"+.5", 3},
      {"5.", 2},       {"1e7", 3},        {"1E+07x", 5},         {"1D-3", 4}, {"1E", 1},
      {"1E+", 1},      {"1e7.5", 3},      {"12abc", 2},          {"1O000000", 1},
      {"\t\n 7", 4},   {"&H989680", 8},   {"&h1fZ", 4},          {"&17", 3},  {"&B102", 4},
      // No number at all.
      {"", 0},         {"   ", 0},        {"keep", 0},           {"ten", 0},  {"-", 0},
      {".", 0},        {"+.", 0},         {"E5", 0},             {"&", 0},    {"&H", 0},
      {"&8", 0},       {"&Bx", 0},        {"Hz10", 0},
  };
  for (const LengthCase& c : cases) {
    EXPECT_EQ(NumberTextLength(c.text), c.length) << '"' << c.text << '"';
    // Where the rule finds no number, it reads the text as 0.
    if (c.length == 0) {
      EXPECT_EQ(NumberValue(c.text), 0.0) << '"' << c.text << '"';
    }
    // What follows the number text changes nothing about its value.
    const std::string number(c.text, c.length);
    EXPECT_EQ(NumberValue(number), NumberValue(c.text)) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace numentry
