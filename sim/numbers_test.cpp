/*
 * Checks the number conversions against fixed tables of text and value. The cases gather at the
 * edges: rounding, the largest value that fits, exact lengths and both ends of int64. Refused
 * texts are compared with nullopt, so a parser that stops early and returns a partial number fails
 * too.
 */
#include "sim/numbers.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

TEST(MicroHertzText, ParsesDecimalsAndRoundsHalfUp) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> micro;
  };
  // The seventh decimal alone decides the rounding: in "50255000.1234564999" it is 4, so the nines
  // after it change nothing. The long row of nines is refused at its ninth digit, well before the
  // sum could overflow.
  const Case cases[] = {
      {"50255000", 50'255'000'000'000},
      {"50255000.000000", 50'255'000'000'000},
      {"50255055.46875", 50'255'055'468'750},
      {"  50255000.5  ", 50'255'000'500'000},
      {"00000050255000.1", 50'255'000'100'000},
      {".5", 500'000},
      {"7.", 7'000'000},
      {"0", 0},
      {"50255000.1234565", 50'255'000'123'457},   // half goes up
      {"50255000.1234564999", 50'255'000'123'456},
      {"50255099.9999995", 50'255'100'000'000},   // carries into the whole part
      {"99999999.999999", 99'999'999'999'999},
      {"99999999.9999995", std::nullopt},         // rounds to 10^8: no room
      {"100000000", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"1e6", std::nullopt},
      {"50255000Hz", std::nullopt},
      {"5025 5000", std::nullopt},
      {"1.2.3", std::nullopt},
      {"99999999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseMicroHertz(c.text), c.micro) << "text '" << c.text << "'";
  }
}

TEST(MicroHertzText, FormatsEightDigitsPointSix) {
  EXPECT_EQ(formatMicroHertz(50'255'000'000'000), "50255000.000000");
  EXPECT_EQ(formatMicroHertz(50'255'055'468'750), "50255055.468750");
  EXPECT_EQ(formatMicroHertz(0), "00000000.000000");
  // The smallest step, one micro-hertz, has to land in the last decimal.
  EXPECT_EQ(formatMicroHertz(1), "00000000.000001");
  // The largest value allowed; one more would need a ninth integer digit.
  EXPECT_EQ(formatMicroHertz(kMicroHertzLimit - 1), "99999999.999999");
}

TEST(HexWord, ParsesExactlyEightDigitsOfEitherCase) {
  EXPECT_EQ(parseHex8("32F0B146"), 0x32F0B146u);
  EXPECT_EQ(parseHex8("32f0b146"), 0x32F0B146u);
  EXPECT_EQ(parseHex8("00000000"), 0u);
  EXPECT_EQ(parseHex8("FFFFFFFF"), 0xFFFFFFFFu);
  // The first three have the wrong length. The others are eight characters long and fail on a G, a
  // blank or the x of "0x".
  for (const char* bad : {"", "32F0B14", "32F0B1460", "32F0B14G", " 2F0B146", "32F0B14 ", "0x2F0B14"}) {
    EXPECT_EQ(parseHex8(bad), std::nullopt) << "text '" << bad << "'";
  }
}

TEST(HexWord, FormatsZeroPaddedInChosenCase) {
  EXPECT_EQ(formatHex8(0x32F0B146), "32F0B146");
  EXPECT_EQ(formatHex8(0x32F0B146, true), "32f0b146");
  // Leading zeros are kept, so the width stays eight for small words.
  EXPECT_EQ(formatHex8(0xFF), "000000FF");
  EXPECT_EQ(formatHex8(0), "00000000");
  EXPECT_EQ(formatHex8(0xFFFFFFFF), "FFFFFFFF");
}

TEST(IntegerText, AcceptsSignedDecimalsWithinInt64) {
  EXPECT_EQ(parseInteger("0"), 0);
  EXPECT_EQ(parseInteger("42"), 42);
  EXPECT_EQ(parseInteger("+42"), 42);
  EXPECT_EQ(parseInteger("-42"), -42);
  // Both ends of the range must parse, although the minimum has no positive counterpart.
  EXPECT_EQ(parseInteger("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(parseInteger("-9223372036854775808"), INT64_MIN);
  // Two of these lie one step outside the range. 9223372036854775808 can be gathered as a negative
  // number but not negated; -9223372036854775809 is stopped before its last digit is added. Blanks
  // are refused here, although parseMicroHertz allows them around its number.
  for (const char* bad : {"", "-", "+", "9223372036854775808", "-9223372036854775809", "1.0",
                          " 1", "1 ", "0x10"}) {
    EXPECT_EQ(parseInteger(bad), std::nullopt) << "text '" << bad << "'";
  }
}

}  // namespace
}  // namespace sim
