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

// The bounds themselves are accepted, while the nearest double outside either one is refused,
// although rounding to micro-hertz would bring it back to the bound.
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
      // The fallback matches no expected text, so a wrong refusal shows up as a readable mismatch.
      EXPECT_EQ(text.value_or("<refused>"), c.text) << c.reference;
    }
  }
}

TEST_F(EntryCommandsTest, SerialNumberEntry) {
  start();
  // The comma ends the first item, so 1234 is sent behind the reported word and 5678 is dropped.
  // In quotes, as in the second half, the comma belongs to the item and gets it refused.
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

TEST_F(EntryCommandsTest, ReferenceEntryWindow) {
  start();
  screen.typeLine("50255000.1234565");
  enterReferenceFrequency(session);
  EXPECT_EQ(port->lines, (std::vector<std::string>{"R=50255000.123457", "S"}));

  start();
  // The window is 100 Hz wide, so 101 more than any reference inside it lies above the top.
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
  // No line is typed, so the entry meets the end of the input at once. The program then ends with
  // status 0, and not even a status query is sent.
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
