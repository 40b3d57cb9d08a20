/*
 * Checks the conversions between tuning word, hex text and frequency against literal cases, then
 * against a large sweep. The small tests cover known pairs, digit padding, character arithmetic,
 * ties in rounding and the inputs that must give nullopt. The sweep takes the words from
 * sampleWords, turns each into a frequency and back under several references, and also moves it by
 * key-sized steps that must land on the exact neighbouring word or be refused. The tests share
 * only the two constants, so they can run in any order.
 */
#include "link/tuning_word.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace devicelink {
namespace {

constexpr double kReference = 50255000.0;
constexpr std::int32_t kHighestWord = std::numeric_limits<std::int32_t>::max();

TEST(TuningWordTest, TwoTo32IsExact) {
  EXPECT_EQ(kTwoTo32, 4294967296.0);
}

TEST(TuningWordTest, DeviceExamples) {
  struct Case {
    double frequency;
    const char* hex;
  };
  const Case cases[] = {
      {10e6, "32F0B146"},
      {8388608, "2ABB5362"},
      {0, "00000000"},
  };
  for (const Case& c : cases) {
    const std::optional<std::int32_t> word = frequencyToWord(c.frequency, kReference);
    // ASSERT rather than EXPECT, because the next line dereferences the optional and must not run
    // when it is empty.
    ASSERT_TRUE(word.has_value()) << c.frequency;
    EXPECT_EQ(formatWordHex(static_cast<std::uint32_t>(*word)), c.hex) << c.frequency;
  }
  // The status line's example: the reported word read back as a frequency.
  const double word = parseWordHex("32F0B146").value();
  const double frequency = wordToFrequency(word, kReference);
  // 10 MHz falls between two words, so the nearest one reads back about 0.0046 Hz high, within
  // half a step (0.00585 Hz). Doubles near 1e7 lie about 1.9e-9 apart, so the tolerance allows
  // only a few of them.
  EXPECT_NEAR(frequency, 10000000.004565809, 1e-8);
  EXPECT_EQ(frequencyToWord(frequency, kReference), 0x32F0B146);
}

TEST(TuningWordTest, StepSize) {
  EXPECT_NEAR(wordStepHz(kReference), 0.0117009, 5e-8);
  EXPECT_NEAR(4096 * wordStepHz(kReference), 47.93, 0.005);
  // Dividing 2^32 by itself is exact, so this one can be compared for equality.
  EXPECT_EQ(wordStepHz(kTwoTo32), 1.0);
}

TEST(TuningWordTest, FormatWordHexPadsToEightUpperCaseDigits) {
  EXPECT_EQ(formatWordHex(0), "00000000");
  EXPECT_EQ(formatWordHex(255), "000000FF");
  EXPECT_EQ(formatWordHex(0x0ABCDEF1), "0ABCDEF1");
  EXPECT_EQ(formatWordHex(0x7FFFFFFF), "7FFFFFFF");
  EXPECT_EQ(formatWordHex(0xFFFFFFFF), "FFFFFFFF");
}

TEST(TuningWordTest, ParseWordHexCountsEveryCharacter) {
  struct Case {
    const char* text;
    double word;
  };
  const Case cases[] = {
      {"32F0B146", 854634822},
      {"00000000", 0},
      {"7FFFFFFF", 2147483647},
      {"FFFFFFFF", 4294967295.0},
      {"32F0B146XYZ", 854634822},  // only the first eight count
      {"0000000a", 42},            // 97 - 48 - 7
      {"0000000G", 16},
      {"0000000:", 3},    // 58 - 48 = 10, so 7 less again
      {"0000000 ", -16},  // 32 - 48
      {"0000001 ", 0},    // 16 - 16
      {"a0000000", 42.0 * 268435456.0},
      {"0000000\xE9", 178},  // a byte above 127 counts by its unsigned code
  };
  for (const Case& c : cases) {
    // Equality is exact here: each sum is a whole number far below 2^53, where double holds every
    // integer.
    EXPECT_EQ(parseWordHex(c.text), c.word) << '\'' << c.text << '\'';
  }
  EXPECT_EQ(parseWordHex("1234567"), std::nullopt);
  EXPECT_EQ(parseWordHex(""), std::nullopt);
}

TEST(TuningWordTest, RoundsHalvesToEven) {
  // With a reference of 2^32 the word is the frequency itself, computed
  // exactly, so exact halves reach the rounding step untouched.
  const double reference = kTwoTo32;
  struct Case {
    double frequency;
    double word;
  };
  // The values beside 2.5 are its neighbouring doubles, so they show that only the exact tie goes
  // to the even side.
  const Case cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4999999999999996, 2}, {2.5000000000000004, 3},
      {2147483646.5, 2147483646}, {2147483647.5, 2147483648.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(roundedWord(c.frequency, reference), c.word) << c.frequency;
  }
  EXPECT_EQ(frequencyToWord(2.5, reference), 2);
  EXPECT_EQ(frequencyToWord(2147483646.5, reference), 2147483646);
  // The range check sees the rounded word: this tie goes up to 2147483648, one past the limit,
  // while the tie above goes down to 2147483646 and passes.
  EXPECT_EQ(frequencyToWord(2147483647.5, reference), std::nullopt);
}

TEST(TuningWordTest, RefusesWordsThatCannotBeSent) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double highest = highestWordFrequency(kReference);
  EXPECT_EQ(frequencyToWord(highest, kReference), kHighestWord);
  EXPECT_EQ(frequencyToWord(highest + wordStepHz(kReference), kReference), std::nullopt);
  // Half the reference is exactly word 2^31, the first one that does not fit.
  EXPECT_EQ(frequencyToWord(kReference / 2, kReference), std::nullopt);
  EXPECT_EQ(frequencyToWord(kReference, kReference), std::nullopt);
  EXPECT_EQ(frequencyToWord(-1, kReference), std::nullopt);
  EXPECT_EQ(frequencyToWord(-wordStepHz(kReference), kReference), std::nullopt);
  // Less than half a step below zero still rounds to word 0.
  EXPECT_EQ(frequencyToWord(-0.4 * wordStepHz(kReference), kReference), 0);
  EXPECT_EQ(frequencyToWord(inf, kReference), std::nullopt);
  EXPECT_EQ(frequencyToWord(-inf, kReference), std::nullopt);
  EXPECT_EQ(frequencyToWord(nan, kReference), std::nullopt);
  EXPECT_EQ(frequencyToWord(10e6, nan), std::nullopt);
  EXPECT_EQ(frequencyToWord(10e6, 0), std::nullopt);
  EXPECT_EQ(frequencyToWord(10e6, inf), std::nullopt);
  // 0 / inf is 0, which would pass as word 0, so only the check on the reference itself refuses
  // this.
  EXPECT_EQ(frequencyToWord(0, inf), std::nullopt);
  EXPECT_EQ(frequencyToWord(0, 0), std::nullopt);
  EXPECT_EQ(roundedWord(10e6, 0), std::nullopt);
  // Both arguments are finite and the reference is not 0, but the quotient overflows to infinity,
  // so the check on the result has to catch it.
  EXPECT_EQ(roundedWord(1e300, 1e-300), std::nullopt);
  // roundedWord itself has no range limit.
  EXPECT_EQ(roundedWord(-1, kTwoTo32), -1.0);
  EXPECT_EQ(roundedWord(kReference, kReference), kTwoTo32);
}

// Words 0..2^31-1: all of the lowest and highest 2^16, and a stride through
// the middle that is odd so it meets every low-bit pattern.
std::vector<std::int32_t> sampleWords() {
  std::vector<std::int32_t> words;
  constexpr std::int32_t kEnd = 1 << 16;
  for (std::int32_t w = 0; w < kEnd; ++w) words.push_back(w);
  for (std::int32_t w = kEnd; w < kHighestWord - kEnd; w += 2741) words.push_back(w);
  for (std::int32_t w = kHighestWord - kEnd; w < kHighestWord; ++w) words.push_back(w);
  // Added apart from the loop: a loop condition of w <= kHighestWord would hold for every
  // std::int32_t, and ++w would overflow.
  words.push_back(kHighestWord);
  return words;
}

TEST(TuningWordTest, RoundTripAndStepsAcrossTheReferenceWindow) {
  const double references[] = {50255000.0, 50255000.25, 50255033.333333333, 50255055.46875,
                               50255099.999999, 50255100.0};
  // The step keys' sizes; a negative size is the decrement key.
  const int steps[] = {1, -1, 16, -16, 256, -256, 4096, -4096};
  const std::vector<std::int32_t> words = sampleWords();

  long long checks = 0;
  long long failures = 0;
  std::ostringstream where;
  // The sweep makes about 49 million checks, so failures are counted and only the first ten
  // described. Step 0 stands for the plain round trip; 17 digits tell any two doubles apart.
  const auto fail = [&](double reference, std::int32_t word, int n, std::optional<std::int32_t> got) {
    if (++failures <= 10) {
      where.precision(17);
      where << "\n  reference " << reference << ", word " << word << ", step " << n << ": got "
            << (got ? std::to_string(*got) : std::string("nullopt"));
    }
  };
  for (const double reference : references) {
    const double step = wordStepHz(reference);
    for (const std::int32_t word : words) {
      const double frequency = wordToFrequency(word, reference);
      ++checks;
      const std::optional<std::int32_t> back = frequencyToWord(frequency, reference);
      // An empty optional differs from every word, so a refusal counts as a failure too.
      if (back != word) fail(reference, word, 0, back);
      for (const int n : steps) {
        // As the step keys do it: a positive delta, added or subtracted.
        const double delta = step * std::abs(n) * 1.0;
        const double target = n > 0 ? frequency + delta : frequency - delta;
        // Widened before adding, since 2147483647 + 4096 does not fit in 32 bits.
        const long long expected = static_cast<long long>(word) + n;
        const std::optional<std::int32_t> got = frequencyToWord(target, reference);
        ++checks;
        const bool inRange = expected >= 0 && expected <= kHighestWord;
        // Inside the range the result must be the exact word; outside it there must be none. Word
        // 5 with step -16 expects -11, so any value at all is a failure.
        if (inRange ? got != expected : got.has_value()) fail(reference, word, n, got);
      }
    }
  }
  EXPECT_EQ(failures, 0) << "of " << checks << " checks; first failures:" << where.str();
}

}  // namespace
}  // namespace devicelink
