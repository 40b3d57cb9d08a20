/*
 * Checks the two printed forms of a device state against literal expected text, then the number
 * and string encoders on their own. The states come from reply text run through
 * devicelink::decodeStatus, so a change in decoding or in devicelink::statusLine can fail these
 * tests too. Members that the reply does not supply, such as the query time, are set by hand where
 * a test needs them.
 */
#include "app/status_output.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "link/session.h"
#include "link/status.h"

namespace app {
namespace {

// A reply that does not decode is recorded as a failure with its text, but the caller still gets
// the state and goes on.
devicelink::DeviceState decoded(std::string_view statusText) {
  devicelink::DeviceState state;
  EXPECT_TRUE(devicelink::decodeStatus(statusText, state)) << statusText;
  return state;
}

TEST(StatusOutput, TextIsTheScreenLineWithoutItsLeadingBlank) {
  struct Case {
    const char* reply;
    const char* text;
  };
  // The blanks and the frequency together take 23 columns in each row: 8 + 15, 9 + 14 and 15 + 8,
  // so a shorter number gets more blanks in front.
  const Case cases[] = {
      {"R=50255000.000000Hz F=32F0B146SN000001",
       "R=50255000.000000Hz F=32F0B146SN000001        10000000.004566 Hz 32F0B146 hex"},
      // A reply of 30 characters: no serial field.
      {"R=50255000.000000Hz F=2ABB5362", "R=50255000.000000Hz F=2ABB5362         8388607.998088 Hz 2ABB5362 hex"},
      // Text past position 38 is shown too.
      {"R=50255100.000000Hz F=00000000ABCDEFGH tail",
       "R=50255100.000000Hz F=00000000ABCDEFGH tail               0.000000 Hz 00000000 hex"},
  };
  for (const Case& c : cases) {
    devicelink::DeviceState state = decoded(c.reply);
    EXPECT_EQ(statusText(state), c.text);
    // Putting one blank back must give the screen line exactly, which shows that a single blank
    // was removed and nothing else changed.
    std::string screenLine = " ";
    screenLine += statusText(state);
    EXPECT_EQ(screenLine, devicelink::statusLine(state));
  }
}

// Every object carries the time of the query its values come from, first.
TEST(StatusOutput, JsonHoldsTheTimeAndTheFiveMembers) {
  devicelink::DeviceState state = decoded("R=50255000.000000Hz F=32F0B146SN000001");
  // 2026-12-22T06:30:00.123Z
  state.QueryTime = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797921000123));
  // The second item as it came, escaped as the serial field is.
  state.SecondItemText = "LOCK=1 \"T\"\\\x1b";
  // The frequency keeps the digits that the text form rounds away (10000000.004565809 against
  // 10000000.004566), and a whole number such as 50255000 has no decimal point.
  EXPECT_EQ(statusJson(state), R"({"time":"2026-12-22T06:30:00.123Z","reference_hz":50255000,"word":"32F0B146",)"
                               R"("serial":"SN000001","frequency_hz":10000000.004565809,)"
                               R"("second_item":"LOCK=1 \"T\"\\\u001b"})");
  // The word as reported, not the recomputed one; a short reply, no serial.
  devicelink::DeviceState lower = decoded("R=50255000.000000Hz F=32f0b146");
  // The first 89 characters end just behind the comma after the empty serial, so the frequency and
  // the second item are left out of this comparison. The query time was not set and prints as the
  // epoch.
  EXPECT_EQ(statusJson(lower).substr(0, 89),
            R"({"time":"1970-01-01T00:00:00.000Z","reference_hz":50255000,"word":"32f0b146","serial":"",)");
}

TEST(StatusOutput, NumbersReadBackAsTheSameDouble) {
  const double values[] = {0,
                           -0.0,
                           1,
                           50255000,
                           50255100,
                           50255000.123457,
                           10000000.004565809,
                           8388608,
                           0.1,
                           1.0 / 3,
                           147231.4453125,
                           std::nextafter(50255000.0, 1e9),
                           1e20,
                           1e-300,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           -25127499.99999999};
  for (double value : values) {
    const std::string text = jsonNumber(value);
    double back = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
    // Ends the test here on a parse error, since the checks below need a value in back.
    ASSERT_EQ(error, std::errc()) << text;
    EXPECT_EQ(end, text.data() + text.size()) << text;
    EXPECT_EQ(back, value) << text;
    // Needed for -0.0, which compares equal to 0 and would pass the check above even if its sign
    // were lost.
    EXPECT_EQ(std::signbit(back), std::signbit(value)) << text;
    // JSON has no leading "+" and no bare point.
    EXPECT_NE(text.front(), '+') << text;
    EXPECT_NE(text.front(), '.') << text;
  }
  EXPECT_EQ(jsonNumber(50255000), "50255000");
  EXPECT_EQ(jsonNumber(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(jsonNumber(-std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(jsonNumber(std::nan("")), "null");
}

TEST(StatusOutput, StringsAreEscapedToPlainAscii) {
  struct Case {
    // A std::string, not a char pointer, so that a row can hold a zero byte; that row passes its
    // length of 5, as the text would otherwise end before its first character.
    std::string text;
    const char* json;
  };
  const Case cases[] = {
      {"SN000001", R"("SN000001")"},
      {"", R"("")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\x1b]0;x\x07", R"("\u001b]0;x\u0007")"},
      {std::string("\0\r\n\t\x7f", 5), R"("\u0000\u000d\u000a\u0009\u007f")"},
      {"\xc3\xa9\xff", R"("\u00c3\u00a9\u00ff")"},
      {" /,{}", R"(" /,{}")"},
  };
  for (const Case& c : cases) EXPECT_EQ(jsonString(c.text), c.json);
}

TEST(StatusOutput, NonFiniteStatusValuesGiveNull) {
  // A reference that reads as too large for a double.
  devicelink::DeviceState state = decoded("R=9E999999999999Hz F=32F0B146SN000001");
  const std::string json = statusJson(state);
  // The search text has no quotes around null, so a quoted "null" would fail.
  EXPECT_NE(json.find(R"("reference_hz":null)"), std::string::npos) << json;
}

}  // namespace
}  // namespace app
