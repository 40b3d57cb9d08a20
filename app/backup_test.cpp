/*
 * Checks that a backup survives being written and read back, that the reader refuses anything but
 * a backup object with the right reason and position, and that values the device cannot take are
 * refused. Device states come from status replies given as text, so the tests also depend on
 * devicelink::decodeStatus. Expected reasons are compared in full, so a change of wording in
 * backup.cpp or of a byte position shows up here.
 */
#include "app/backup.h"

#include <gtest/gtest.h>

#include <string>

#include "link/session.h"
#include "link/status.h"

namespace app {
namespace {

// EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
// function that returns one. A reply that fails to decode is reported and the test goes on with
// whatever the state holds.
devicelink::DeviceState decoded(std::string_view statusText) {
  devicelink::DeviceState state;
  EXPECT_TRUE(devicelink::decodeStatus(statusText, state)) << statusText;
  return state;
}

// What backupJson writes, parseBackup reads back byte for byte: the serial
// field's quote, backslash, blanks, control bytes and bytes above 127, an
// empty field, and the reference as the very double.
TEST(Backup, ReadsBackWhatItWrote) {
  // The ends of both ranges are among these: 50255000 and 50255100 Hz, words 00000000 and
  // 7FFFFFFF. 50255055.46875 is exact in binary and 50255000.123457 is not, so the latter fails if
  // too few digits are written.
  const std::string replies[] = {
      "R=50255000.000000Hz F=32F0B146SN000001",
      "R=50255055.468750Hz F=1234ABCDA\"B\\ C D",
      "R=50255000.123457Hz F=32F0B146 \xc3\xa9 \x7f\x01\xff",
      "R=50255100.000000Hz F=7FFFFFFF        ",
      "R=50255000.000000Hz F=00000000",  // no serial field at all
  };
  for (const std::string& reply : replies) {
    const devicelink::DeviceState state = decoded(reply);
    const std::string json = backupJson(state);
    // Holds whether char is signed or not: a byte such as FF is either negative and fails the
    // first comparison, or 255 and fails the second.
    for (const char c : json) {
      EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "raw byte " << int(static_cast<unsigned char>(c)) << " in " << json;
    }
    const auto read = parseBackup(json + "\n");
    // Has to end the test on failure, as std::get<Backup> below would throw. The streamed
    // std::get<std::string> runs only when the assertion fails.
    ASSERT_TRUE(std::holds_alternative<Backup>(read)) << std::get<std::string>(read) << " in " << json;
    const Backup& backup = std::get<Backup>(read);
    EXPECT_EQ(backup.referenceHz, state.ReferenceFrequency) << json;
    EXPECT_EQ(backup.word, state.ReportedWordText) << json;
    EXPECT_EQ(backup.serial, state.SerialNumberText) << json;
    EXPECT_EQ(backup.time, backupOf(state).time);
    EXPECT_EQ(restoreRefusal(backup), std::nullopt) << json;
  }
}

TEST(Backup, WritesTheFourMembersInOrder) {
  devicelink::DeviceState state = decoded("R=50255055.468750Hz F=1234ABCDA\"B\\\xe9");
  // 1798848000 seconds are 20820 whole days after 1970-01-01, which is midnight UTC of 2027-01-02;
  // the remaining 123 show that the milliseconds are kept.
  state.QueryTime = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798848000123));
  EXPECT_EQ(backupJson(state),
            "{\"time\":\"2027-01-02T00:00:00.123Z\",\"reference_hz\":50255055.46875,\"word\":\"1234ABCD\","
            "\"serial\":\"A\\\"B\\\\\\u00e9\"}");
}

// Any spelling JSON allows reads the same; what is not a backup object is
// refused with what is wrong and where.
TEST(Backup, ReadsOnlyABackupObject) {
  // The members come in another order than backupJson writes, with blanks between them, an empty
  // time and an exponent: 5.0255e7 is 50255000.
  const auto ok = parseBackup(
      " {\r\n \"serial\" : \"\\u0041\\/\\t\\\"\\n\", \"word\":\"32F0B146\",\t\"time\":\"\",\n"
      "\"reference_hz\":5.0255e7 }\n\n");
  ASSERT_TRUE(std::holds_alternative<Backup>(ok)) << std::get<std::string>(ok);
  EXPECT_EQ(std::get<Backup>(ok).serial, "A/\t\"\n");
  EXPECT_EQ(std::get<Backup>(ok).referenceHz, 50255000);

  struct Case {
    std::string text;
    std::string reason;
  };
  // Three members without braces, 52 bytes long. With '{' in front and ,"serial": behind, the
  // serial value starts at byte 64, its first character inside the quotes is byte 65, and a member
  // following "A" and a comma starts at 68; the positions below rest on this.
  const std::string good = R"("time":"t","reference_hz":50255000,"word":"32F0B146")";
  const Case cases[] = {
      {"", "it does not start with '{' (at byte 1)"},
      {"[]", "it does not start with '{' (at byte 1)"},
      {"{" + good + "}", "the member \"serial\" is missing"},
      {"{" + good + R"(,"serial":"A","serial":"B"})", "the member \"serial\" stands twice (at byte 68)"},
      {"{" + good + R"(,"serial":"A","frequency_hz":1})", "the member \"frequency_hz\" is not one of a backup (at byte 68)"},
      {"{" + good + R"(,"serial":"A"} {})", "text follows the object (at byte 69)"},
      {"{" + good + R"(,"serial":"A")", "no ',' or '}' after a member (at byte 67)"},
      {"{" + good + R"(,"serial":"A)", "a string is not closed (at byte 66)"},
      {"{" + good + R"(,"serial":1})", "a string was expected (at byte 64)"},
      {"{" + good + R"(,"serial":"\u0100"})", "a \\u escape above \\u00ff is no byte of the device (at byte 65)"},
      {"{" + good + R"(,"serial":"\u00e"})", "a \\u escape needs 4 hexadecimal digits (at byte 65)"},
      {"{" + good + R"(,"serial":"\x41"})", "a string holds an unknown escape (at byte 65)"},
      {"{" + good + ",\"serial\":\"\xc3\xa9\"}", "a string holds a raw byte outside printable ASCII (write it as \\u00XX) (at byte 65)"},
      {"{" + good + ",\"serial\":\"\t\"}", "a string holds a raw byte outside printable ASCII (write it as \\u00XX) (at byte 65)"},
      {R"({"time":"t","reference_hz":"50255000"})", "\"reference_hz\" is not a number (at byte 28)"},
      {R"({"time":"t","reference_hz":1e999})", "\"reference_hz\" is not a number (at byte 28)"},
      {R"({"time":"t","reference_hz":.5})", "\"reference_hz\" is not a number (at byte 28)"},
  };
  for (const Case& c : cases) {
    const auto read = parseBackup(c.text);
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.text;
    EXPECT_EQ(std::get<std::string>(read), c.reason) << c.text;
  }
}

// Values a backup object may hold but the device cannot be given.
TEST(Backup, RefusesValuesTheDeviceCannotTake) {
  struct Case {
    Backup backup;
    const char* reason;  // nullptr: taken
  };
  // The fields are time, reference, word and serial; time stays empty because restoreRefusal does
  // not look at it. Each refused row has one bad value only, since restoreRefusal returns at the
  // first it finds and would hide a second.
  const Case cases[] = {
      {{"", 50255000, "00000000", ""}, nullptr},
      {{"", 50255100, "7FFFFFFF", "ABCDEFGH"}, nullptr},
      {{"", 50254999.99, "32F0B146", ""}, "\"reference_hz\" 50254999.99 is outside 50255000 to 50255100 Hz"},
      {{"", 50255200, "32F0B146", ""}, "\"reference_hz\" 50255200 is outside 50255000 to 50255100 Hz"},
      {{"", 50255055.123456, "32F0B146", ""}, nullptr},
      {{"", 50255055.1234565, "32F0B146", ""}, "\"reference_hz\" 50255055.1234565 has more decimals than the device's 6"},
      {{"", 50255000, "80000000", ""},
       "\"word\" \"80000000\" is not 8 digits 0-9 and A-F from 00000000 to 7FFFFFFF"},
      {{"", 50255000, "32f0b146", ""},
       "\"word\" \"32f0b146\" is not 8 digits 0-9 and A-F from 00000000 to 7FFFFFFF"},
      {{"", 50255000, "32F0B14", ""},
       "\"word\" \"32F0B14\" is not 8 digits 0-9 and A-F from 00000000 to 7FFFFFFF"},
      {{"", 50255000, "32F0B146", "ABCDEFGHI"},
       "\"serial\" \"ABCDEFGHI\" is longer than 8 bytes or holds a comma, tab or line end, which the device's "
       "status cannot carry"},
      {{"", 50255000, "32F0B146", "A,B"},
       "\"serial\" \"A,B\" is longer than 8 bytes or holds a comma, tab or line end, which the device's status "
       "cannot carry"},
      {{"", 50255000, "32F0B146", "A\r"},
       "\"serial\" \"A\\u000d\" is longer than 8 bytes or holds a comma, tab or line end, which the device's "
       "status cannot carry"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> refusal = restoreRefusal(c.backup);
    if (c.reason == nullptr) {
      EXPECT_EQ(refusal, std::nullopt) << c.backup.word;
    } else {
      EXPECT_EQ(refusal.value_or("<taken>"), c.reason);
    }
  }
}

}  // namespace
}  // namespace app
