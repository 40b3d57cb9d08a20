#include "link/entry_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "link/link_test_support.h"
#include "link/number_input.h"
#include "link/program_end.h"
#include "link/tuning.h"

namespace devicelink {
namespace {

using EntryCommandsTest = LinkTest;

TEST(ReferenceText, WindowAndRounding) {
  struct Case {
    double reference;
    const char* text;  // nullptr: refused
  } cases[] = {
      {50255000.0, "50255000.000000"},
      {50255100.0, "50255100.000000"},
      {50255000.1234565, "50255000.123457"},
      {50255055.46875, "50255055.468750"},
      // Exact ties (whole multiples of 1/128 Hz) go up.
      {50255000.0078125, "50255000.007813"},
      {50255099.0390625, "50255099.039063"},
      // Inside the window but less than half a micro-hertz below the top.
      {std::nextafter(50255100.0, 0.0), "50255100.000000"},
      // Checked before rounding: just below the floor is refused.
      {std::nextafter(50255000.0, 0.0), nullptr},
      {std::nextafter(50255100.0, 1e9), nullptr},
      {0.0, nullptr},
      {-50255050.0, nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> text = referenceText(c.reference);
    if (c.text == nullptr) {
      EXPECT_FALSE(text) << c.reference;
    } else {
      EXPECT_EQ(text.value_or("<refused>"), c.text) << c.reference;
    }
  }
}

TEST_F(EntryCommandsTest, SerialNumberEntry) {
  start();
  screen.typeLine("1234,5678");
  enterSerialNumber(session);
  EXPECT_EQ(port->lines, (std::vector<std::string>{"F=32F0B1461234", "S"}));

  start();
  screen.typeLine("\"ab,cd\"");
  enterSerialNumber(session);
  EXPECT_EQ(port->lines, std::vector<std::string>{"S"});
  EXPECT_NE(screen.transcript().find("Serial number must not contain commas, quotes or control characters\n"),
            std::string::npos);
}

// The reference that makes the reported word give the measured frequency:
// measured * 2^32 / word, rounded to micro-hertz half up as key R sends it.
// With a word of 2^30 the product is measured * 4, exact in binary; the
// others were worked out with exact fractions.
TEST_F(EntryCommandsTest, CalibrationSetsTheReferenceTheMeasurementGives) {
  struct Case {
    unsigned word;
    double measured;
    std::vector<std::string> sent;
  } cases[] = {
      {0x40000000, 12563752.5, {"R=50255010.000000", "S"}},
      {0x40000000, 12563752.50000013, {"R=50255010.000001", "S"}},  // .00000052 up
      {0x40000000, 12563752.50000011, {"R=50255010.000000", "S"}},  // .00000044 down
      // 10000000.004 * 2^32 / 854634822 = 50254999.997157...: below the window.
      {0x32F0B146, 10000000.004, {"S"}},
      // 10000000.0052 * 2^32 / 854634822 = 50255000.00318713...
      {0x32F0B146, 10000000.0052, {"R=50255000.003187", "S"}},
      // 10000003 * 2^32 / 854634822 = 50255015.05355452...
      {0x32F0B146, 10000003, {"R=50255015.053555", "S"}},
      {0x32F0B146, 0, {"S"}},
      {0x32F0B146, -10000003, {"S"}},
      {0, 10000000, {"S"}},
  };
  for (const Case& c : cases) {
    port->word = c.word;
    start();
    calibrateReference(session, c.measured);
    EXPECT_EQ(port->lines, c.sent) << std::hex << c.word << " " << c.measured;
  }
  EXPECT_NE(screen.transcript().find("Reported word is 00000000: the output has no frequency to calibrate against\n"),
            std::string::npos);
}

TEST_F(EntryCommandsTest, CalibrationNeedsTheWordInTheDevicesForm) {
  start();
  port->answerNextStatus("R=50255000.000000Hz F=32f0b146SN000001\r\nX\r\n");
  queryStatus(session);
  port->lines.clear();
  calibrateReference(session, 10000003);
  EXPECT_EQ(port->lines, std::vector<std::string>{"S"});
  EXPECT_NE(screen.transcript().find("Reported word is not 8 upper-case hex digits: no reference worked out\n"),
            std::string::npos);
}

// A restore gives back the device's own bytes, which key N would refuse:
// only what cannot come back unharmed is refused.
TEST_F(EntryCommandsTest, RestoredSerialFieldGoesOutAsItIs) {
  struct Case {
    std::string field;
    std::vector<std::string> sent;
  } cases[] = {
      {"A\"B\\ \xc3\xa9", {"F=32F0B146A\"B\\ \xc3\xa9", "S"}},
      {"", {"F=32F0B146", "S"}},
      {"  LAB 7 ", {"F=32F0B146  LAB 7 ", "S"}},
      {"ABCDEFGHI", {"S"}},
      {"A,B", {"S"}},
      {"A\tB", {"S"}},
      {"A\rB", {"S"}},
      {"A\nB", {"S"}},
      {"A\x1a", {"S"}},
  };
  for (const Case& c : cases) {
    start();
    restoreSerialField(session, c.field);
    EXPECT_EQ(port->lines, c.sent) << c.field;
  }
}

TEST_F(EntryCommandsTest, ReferenceEntryWindow) {
  start();
  screen.typeLine("50255000.1234565");
  enterReferenceFrequency(session);
  EXPECT_EQ(port->lines, (std::vector<std::string>{"R=50255000.123457", "S"}));

  start();
  screen.typeLine("REF 101 +");
  enterReferenceFrequency(session);
  EXPECT_EQ(port->lines, std::vector<std::string>{"S"});
  EXPECT_NE(screen.transcript().find("Should be in the range of 50255000Hz to 50255100Hz\n"),
            std::string::npos);
}

// Ctrl-C while the line of F, R, N or M is typed gives the entry up: a
// message line, the status query as after a refusal, and nothing else sent
// or changed; also on the fresh line after a failed one.
TEST_F(EntryCommandsTest, CtrlCAbandonsEveryEntry) {
  struct Case {
    const char* name;
    void (*operation)(Session&);
    const char* keys;
  } cases[] = {
      {"F", enterOutputFrequency, "10000000\x03"},
      {"F after a failed line", enterOutputFrequency, "DROP DROP\r5\x03"},
      {"R", enterReferenceFrequency, "50255050\x03"},
      {"N", enterSerialNumber, "X\x03"},
      {"N with nothing typed", enterSerialNumber, "\x03"},
      {"M", editMultiplier, "16\x03"},
  };
  for (const Case& c : cases) {
    start();
    const float multiplier = session.tuning.IncDecMultiplier;
    screen.typeKeys(c.keys);
    screen.typeLine("S");  // what follows stays for the command loop
    c.operation(session);
    EXPECT_EQ(port->lines, std::vector<std::string>{"S"}) << c.name;
    EXPECT_NE(screen.transcript().find("\n" + std::string(kEntryAbandoned) + "\n"), std::string::npos)
        << c.name << ": " << screen.transcript();
    EXPECT_EQ(session.tuning.IncDecMultiplier, multiplier) << c.name;
    EXPECT_EQ(screen.keysLeft(), 2u) << c.name;
    while (screen.keysLeft() > 0) screen.pollKey();
  }
}

TEST_F(EntryCommandsTest, EndOfInputInsideAnEntryEndsAsQuit) {
  start();
  try {
    enterOutputFrequency(session);
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_TRUE(end.asQuit);
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_TRUE(port->lines.empty());
}

}  // namespace
}  // namespace devicelink
