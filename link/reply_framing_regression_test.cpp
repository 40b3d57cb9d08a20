// Found by fuzzing the device's replies: a status reply that starts with a
// double quote is one item up to the next quote, so commas, line ends and
// code 26 can stand in its word and serial-number positions. Sent back in
// an "F=" command they split it into two command lines (CR, LF) or break the
// device's next reply (comma, code 26). Key N, which sends the reported word
// digits back, sent whatever stood in their positions. Such a command is now
// refused with a message line, and only the status query follows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/entry_commands.h"
#include "link/fake_device_port.h"
#include "link/session.h"
#include "link/status.h"
#include "link/tuning.h"
#include "numentry/fake_entry_console.h"
#include "numentry/number_entry.h"
#include "platform/fake_console.h"

namespace devicelink {
namespace {

constexpr char kPlainReply[] = "R=50255000.000000Hz F=32F0B146SN000001\r\nLOCK=1\r\n";

enum class Operation { FrequencyCommand, SerialNumberKey };

struct FramingCase {
  const char* name;
  std::string firstReply;  ///< the reply to the first "S"
  Operation operation;
  std::vector<std::string> sent;  ///< every command line, in order
  std::string message;            ///< a message line expected on the screen, or ""
  // Test names and messages show the name, not the bytes of the case.
  friend void PrintTo(const FramingCase& c, std::ostream* out) { *out << c.name; }
};

class ReplyFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(ReplyFraming, NeverSendsACommandThatBreaksTheFraming) {
  const FramingCase& c = GetParam();
  platform::FakeConsole screen;
  numentry::FakeEntryConsole keyboard({"AB"});
  numentry::NumberEntry entry(keyboard);
  Session session(screen, keyboard, entry);
  FakeDevicePort& port = connectFakeDevice(session);
  port.answerNextStatus(c.firstReply);
  const std::vector<std::string>& sent = port.lines;

  queryStatus(session);
  if (c.operation == Operation::FrequencyCommand) {
    sendFrequencyCommand(session, 8388608.0);
  } else {
    enterSerialNumber(session);
  }
  EXPECT_EQ(sent, c.sent) << screen.transcript();
  if (c.message.empty()) {
    EXPECT_EQ(screen.transcript().find("not sent"), std::string::npos) << screen.transcript();
  } else {
    EXPECT_NE(screen.transcript().find(c.message + "\n"), std::string::npos) << screen.transcript();
  }
}

const std::string kSerialRefused = "Serial number holds a comma or a line end: not sent";
const std::string kWordRefused = "Reported word is not 8 hex digits: not sent";

INSTANTIATE_TEST_SUITE_P(
    Regression, ReplyFraming,
    ::testing::Values(
        FramingCase{"QuotedSerialWithComma", "\"R=50255000.000000Hz F=32F0B146SN0,0001\"\r\nx\r\n",
                    Operation::FrequencyCommand, {"S", "S"}, kSerialRefused},
        FramingCase{"QuotedSerialWithCarriageReturn",
                    "\"R=50255000.000000Hz F=32F0B146SN0\r0001\"\r\nx\r\n",
                    Operation::FrequencyCommand, {"S", "S"}, kSerialRefused},
        FramingCase{"QuotedSerialWithLineFeed",
                    "\"R=50255000.000000Hz F=32F0B146SN0\n0001\"\r\nx\r\n",
                    Operation::FrequencyCommand, {"S", "S"}, kSerialRefused},
        FramingCase{"QuotedSerialWithCode26",
                    "\"R=50255000.000000Hz F=32F0B146SN0\x1a" "0001\"\r\nx\r\n",
                    Operation::FrequencyCommand, {"S", "S"}, kSerialRefused},
        // A quote alone harms nothing: the serial field goes out as reported.
        FramingCase{"QuotedSerialWithoutFramingCharacters",
                    "\"R=50255000.000000Hz F=32F0B146SN0-0001\"\r\nx\r\n",
                    Operation::FrequencyCommand, {"S", "F=2ABB5362SN0-0001", "S"}, ""},
        FramingCase{"KeyNWithCarriageReturnInTheReportedWord",
                    "\"R=50255000.000000Hz F=32F\r0B146SN000001\"\r\nx\r\n",
                    Operation::SerialNumberKey, {"S", "S"}, kWordRefused},
        FramingCase{"KeyNWithCommaInTheReportedWord",
                    "\"R=50255000.000000Hz F=32F,0B146SN000001\"\r\nx\r\n",
                    Operation::SerialNumberKey, {"S", "S"}, kWordRefused},
        // Stray bytes in front of the reply shift the fields by three.
        FramingCase{"KeyNWithGarbageBeforeTheReply",
                    "#$%R=50255000.000000Hz F=32F0B146SN000001\r\nx\r\n",
                    Operation::SerialNumberKey, {"S", "S"}, kWordRefused},
        FramingCase{"KeyNWithAPlainReply", kPlainReply, Operation::SerialNumberKey,
                    {"S", "F=32F0B146AB", "S"}, ""}),
    [](const ::testing::TestParamInfo<FramingCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace devicelink
