#include "link/status.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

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

// Every whole multiple of 1/128 Hz has seven decimals ending in 5: an exact
// tie, which goes up (away from zero), never to the even neighbour.
TEST(FrequencyField, ExactTiesRoundHalfUp) {
  struct Case {
    double hertz;
    const char* text;
  } cases[] = {
      {147231.4453125, "  147231.445313 Hz"},  // word 00C00000 at 50255000 Hz
      {0.0078125, "       0.007813 Hz"},
      {std::nextafter(0.0078125, 0.0), "       0.007812 Hz"},
      {std::nextafter(0.0078125, 1.0), "       0.007813 Hz"},
      {0.0234375, "       0.023438 Hz"},
      {0.9921875, "       0.992188 Hz"},
      {25127499.9453125, "25127499.945313 Hz"},
      {-0.0078125, "      -0.007813 Hz"},
      {-147231.4453125, " -147231.445313 Hz"},
      {123456789.0078125, "%123456789.007813 Hz"},
      // Too large for the product with 10^6 to hold the half exactly.
      {1099511627776.0078125, "%1099511627776.007813 Hz"},
  };
  for (const Case& c : cases) EXPECT_EQ(frequencyField(c.hertz), c.text) << c.hertz;
}

TEST(FrequencyField, TinyAndHugeValues) {
  EXPECT_EQ(frequencyField(5e-324), "       0.000000 Hz");
  EXPECT_EQ(frequencyField(4.9999999999999996e-7), "       0.000000 Hz");
  EXPECT_EQ(frequencyField(5.0000000000000004e-7), "       0.000001 Hz");
  EXPECT_EQ(frequencyField(1e300).substr(0, 5), "%1000");
  EXPECT_EQ(frequencyField(1e300).size(), 1 + 301 + 7 + 3u);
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

// A sign or a blank in the word counts below "0" (45 - 48, 32 - 48), so the
// word reads as negative: no 32-bit word shows for it.
TEST(DecodeStatus, WordThatReadsNegativeShowsNoWord) {
  struct Case {
    const char* reply;
    const char* field;
  } cases[] = {
      {"R=50255000.000000Hz F=-0000001SN000001", "-9422812.488299 Hz"},
      {"R=50255000.000000Hz F= 0000001SN000001", "%-50254999.988299 Hz"},
      {"R=50255000.000000Hz F=0000000/SN000001", "      -0.011701 Hz"},
  };
  for (const Case& c : cases) {
    DeviceState s;
    ASSERT_TRUE(decodeStatus(c.reply, s)) << c.reply;
    EXPECT_LT(s.OutputFrequency, 0.0) << c.reply;
    EXPECT_EQ(s.ShownWordText, "????????") << c.reply;
    EXPECT_EQ(frequencyField(s.OutputFrequency), c.field) << c.reply;
  }
}

// The reply is shown as received except that no byte outside printable ASCII
// reaches the screen: one "?" for each, so the line keeps its width. The
// state keeps the bytes as they came, for what goes back to the device.
TEST(StatusLine, ShowsEveryOtherByteOfTheReplyAsAQuestionMark) {
  const std::string reply = std::string("R=50255000.000000Hz F=32F0B146\x1b]0;ab\x07 \x9b") + "2J";
  DeviceState s;
  ASSERT_TRUE(decodeStatus(reply, s));
  EXPECT_EQ(s.SerialNumberText, "\x1b]0;ab\x07 ");
  EXPECT_EQ(s.StatusText, reply);
  EXPECT_EQ(statusLine(s),
            " R=50255000.000000Hz F=32F0B146?]0;ab? ?2J        10000000.004566 Hz 32F0B146 hex");
  EXPECT_EQ(statusLine(s).size(), reply.size() + 40);
}

TEST(DecodeStatus, ShortWordFailsAfterTakingTheReference) {
  DeviceState s;
  EXPECT_FALSE(decodeStatus("R=50255001.000000Hz F=32F0B14", s));
  EXPECT_EQ(s.ReferenceFrequency, 50255001.0);
  EXPECT_EQ(s.ReportedWordText, "32F0B14");
  EXPECT_FALSE(decodeStatus("", s));
}

// Command mode's rule for a status in the device's own form: what passes,
// and for what fails, the reason that names the fault.
TEST(StatusFormFault, TakesTheDevicesFormAndNamesWhatIsWrong) {
  struct Case {
    const char* reply;
    std::optional<std::string> fault;
  } cases[] = {
      {"R=50255000.000000Hz F=32F0B146SN000001", std::nullopt},
      // 30 characters: no serial field, still the device's form.
      {"R=50255000.000000Hz F=32F0B146", std::nullopt},
      {"R=50255000.5Hz   Hz F=00000000", std::nullopt},
      {"R=  50255000.000Hz F=7FFFFFFF", "status reply of 29 characters has no 8-digit word"},
      {"R=  50255000.000Hz  F=7FFFFFFF", std::nullopt},
      {"R=&H2FED8F8      Hz F=32F0B146SN000001", std::nullopt},
      // Words from 2^31 up are the device's form too: what they mean is
      // the program's concern.
      {"R=50255000.000000Hz F=FFFFFFFFSN000001", std::nullopt},
      {"", "status reply of 0 characters has no 8-digit word"},
      {"LOCK=1 TEMP=40.0C VDC=15.0", "status reply of 26 characters has no 8-digit word"},
      // A reply whose head was lost: the fields sit elsewhere.
      {"=50255000.000000Hz F=32F0B146SN000001",
       "status reply has no word of 8 digits 0-9 or A-F in characters 23 to 30: '2F0B146S'"},
      {"#$%R=50255000.000000Hz F=32F0B146SN000001",
       "status reply has no reference above 0 Hz in characters 3 to 17: '%R=50255000.000'"},
      {"R=xxxxxxxxxxxxxxxHz F=32F0B146SN000001",
       "status reply has no reference above 0 Hz in characters 3 to 17: 'xxxxxxxxxxxxxxx'"},
      {"R=0.0000000000000Hz F=32F0B146SN000001",
       "status reply has no reference above 0 Hz in characters 3 to 17: '0.0000000000000'"},
      {"R=-50255000.00000Hz F=32F0B146SN000001",
       "status reply has no reference above 0 Hz in characters 3 to 17: '-50255000.00000'"},
      {"R=1D999          Hz F=32F0B146SN000001",
       "status reply has no reference above 0 Hz in characters 3 to 17: '1D999          '"},
      {"R=50255000.000000Hz F=32f0b146SN000001",
       "status reply has no word of 8 digits 0-9 or A-F in characters 23 to 30: '32f0b146'"},
      {"R=50255000.000000Hz F=32F0B14 SN000001",
       "status reply has no word of 8 digits 0-9 or A-F in characters 23 to 30: '32F0B14 '"},
      {"R=50255000.000000Hz F=-0000001SN000001",
       "status reply has no word of 8 digits 0-9 or A-F in characters 23 to 30: '-0000001'"},
  };
  for (const Case& c : cases) EXPECT_EQ(statusFormFault(c.reply), c.fault) << c.reply;
}

}  // namespace
}  // namespace devicelink
