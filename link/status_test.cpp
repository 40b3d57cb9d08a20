#include "link/status.h"

#include <gtest/gtest.h>

#include "link/session.h"

namespace devicelink {
namespace {

TEST(FrequencyField, RoundsAndAligns) {
  struct Case {
    double hertz;
    const char* text;
  } cases[] = {
      {10000000.004565809, "10000000.004566 Hz"},
      {0.0, "       0.000000 Hz"},
      {0.25, "       0.250000 Hz"},
      {8388608.0, " 8388608.000000 Hz"},
      {25127499.988299, "25127499.988299 Hz"},
      {99999999.9999996, "%100000000.000000 Hz"},
      {123456789.5, "%123456789.500000 Hz"},
      {0.0000004, "       0.000000 Hz"},
      {0.0000006, "       0.000001 Hz"},
      {-0.0, "       0.000000 Hz"},
      {-0.0000004, "       0.000000 Hz"},
      {-2.5, "      -2.500000 Hz"},
  };
  for (const Case& c : cases) EXPECT_EQ(frequencyField(c.hertz), c.text) << c.hertz;
}

TEST(DecodeStatus, TakesTheFixedPositions) {
  DeviceState s;
  ASSERT_TRUE(decodeStatus("R=50255000.000000Hz F=32F0B146SN000001", s));
  EXPECT_EQ(s.ReferenceFrequency, 50255000.0);
  EXPECT_EQ(s.ReportedWordText, "32F0B146");
  EXPECT_EQ(s.SerialNumberText, "SN000001");
  EXPECT_NEAR(s.OutputFrequency, 10000000.004565809, 1e-8);
  EXPECT_EQ(s.ShownWordText, "32F0B146");
  EXPECT_EQ(statusLine(s),
            " R=50255000.000000Hz F=32F0B146SN000001        10000000.004566 Hz 32F0B146 hex");
}

TEST(DecodeStatus, OddReplies) {
  DeviceState s;
  // Exactly 30 characters: no serial-number field.
  ASSERT_TRUE(decodeStatus("R=50255000.000000Hz F=32F0B146", s));
  EXPECT_EQ(s.SerialNumberText, "");

  // A number directly followed by letters in the reference positions.
  ASSERT_TRUE(decodeStatus("R=50255000.5Hz   Hz F=00000000SN000001", s));
  EXPECT_EQ(s.ReferenceFrequency, 50255000.5);
  EXPECT_EQ(frequencyField(s.OutputFrequency), "       0.000000 Hz");

  // Lower-case digits count by the character rule, and the shown word says so.
  ASSERT_TRUE(decodeStatus("R=50255000.000000Hz F=32f0b146SN000001", s));
  EXPECT_NE(s.ShownWordText, "32F0B146");
  EXPECT_EQ(s.ShownWordText.size(), 8u);

  // Words from 2^31 up are shown over the full 32-bit range.
  ASSERT_TRUE(decodeStatus("R=50255000.000000Hz F=FFFFFFFFSN000001", s));
  EXPECT_EQ(s.ShownWordText, "FFFFFFFF");
  ASSERT_TRUE(decodeStatus("R=50255000.000000Hz F=80000000SN000001", s));
  EXPECT_EQ(s.ShownWordText, "80000000");
  EXPECT_EQ(frequencyField(s.OutputFrequency), "25127500.000000 Hz");

  // No reference: frequency 0, no word can be worked out.
  ASSERT_TRUE(decodeStatus("R=xxxxxxxxxxxxxxxHz F=32F0B146SN000001", s));
  EXPECT_EQ(s.OutputFrequency, 0.0);
  EXPECT_EQ(s.ShownWordText, "????????");
}

TEST(DecodeStatus, ShortWordFailsAfterTakingTheReference) {
  DeviceState s;
  EXPECT_FALSE(decodeStatus("R=50255001.000000Hz F=32F0B14", s));
  EXPECT_EQ(s.ReferenceFrequency, 50255001.0);
  EXPECT_EQ(s.ReportedWordText, "32F0B14");
  EXPECT_FALSE(decodeStatus("", s));
}

}  // namespace
}  // namespace devicelink
