// The tuning commands against the fake device: what goes out on the line
// for each command, and what the screen says when a word is refused.

#include "link/tuning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link_test_support.h"

namespace devicelink {
namespace {

using TuningTest = LinkTest;

TEST_F(TuningTest, StepKeysMoveTheReportedWord) {
  struct Case {
    float size;
    float multiplier;
    bool up;
    const char* sent;
  } cases[] = {
      {4096, 1, true, "F=32F0C146SN000001"},  {256, 1, true, "F=32F0B246SN000001"},
      {16, 1, true, "F=32F0B156SN000001"},    {1, 1, true, "F=32F0B147SN000001"},
      {1, 1, false, "F=32F0B145SN000001"},    {4096, 1, false, "F=32F0A146SN000001"},
      {1, 10, true, "F=32F0B150SN000001"},    {4096, 10, true, "F=32F15146SN000001"},
      {16, 0, true, "F=32F0B146SN000001"},    {1, -1, true, "F=32F0B145SN000001"},
      {256, -1, false, "F=32F0B246SN000001"}, {16, 0.3f, true, "F=32F0B14BSN000001"},
      {1, 0.3f, true, "F=32F0B146SN000001"},
  };
  for (const Case& c : cases) {
    port->word = 0x32F0B146;
    start();
    session.tuning.IncDecMultiplier = c.multiplier;
    step(session, c.size, c.up ? StepDirection::Up : StepDirection::Down);
    EXPECT_EQ(port->lines, (std::vector<std::string>{c.sent, "S"}))
        << c.size << " x " << c.multiplier << (c.up ? " up" : " down");
  }
}

TEST_F(TuningTest, EachStepStartsFromTheWordTheDeviceReported) {
  port->reportOffset = 0x100;  // the device reports 256 more than it was sent
  start();
  step(session, 1, StepDirection::Up);
  step(session, 1, StepDirection::Up);
  // Reported 32F0B246 → sends 32F0B247; reported 32F0B347 → sends 32F0B348.
  EXPECT_EQ(port->lines,
            (std::vector<std::string>{"F=32F0B247SN000001", "S", "F=32F0B348SN000001", "S"}));
}

TEST_F(TuningTest, WordsOutsideTheRangeAreNeverSent) {
  port->word = 0;
  start();
  step(session, 1, StepDirection::Down);
  EXPECT_EQ(port->lines, std::vector<std::string>{"S"});
  // The step keys have only their echo on the row: the message gets a row
  // of its own.
  EXPECT_EQ(screen.transcript(),
            "\nShould be in the range of 0Hz to 25127499.988299Hz\n"
            "{COL 2} R=50255000.000000Hz F=00000000SN000001               0.000000 Hz 00000000 hex\n");

  port->word = 0x7FFFFFFF;
  start();
  step(session, 1, StepDirection::Up);
  EXPECT_EQ(port->lines, std::vector<std::string>{"S"});

  for (double target : {-1.0, -0.01, 25127500.0, 1e300}) {
    start();
    sendFrequencyCommand(session, target);
    EXPECT_EQ(port->lines, std::vector<std::string>{"S"}) << target;
    // After key F's typed line (or the start-up's status line) the row is
    // fresh already: no empty row in front of the message.
    EXPECT_TRUE(screen.transcript().starts_with("Should be in the range")) << screen.transcript();
  }
  // A negative target whose word rounds to 0 is word 0; the last word that
  // fits still goes out.
  start();
  sendFrequencyCommand(session, -0.0000001);
  EXPECT_EQ(port->lines.front(), "F=00000000SN000001");
  start();
  sendFrequencyCommand(session, 25127499.988299);
  EXPECT_EQ(port->lines.front(), "F=7FFFFFFFSN000001");
}

// A step counts from the reported word, so only the form the device sends
// (0-9, A-F) is a base: lower-case letters would count by the digit rule,
// ~394 kHz away. Every step key refuses it with a line of its own and the
// status query, nothing sent; key N's way sends the digits back as they came.
TEST_F(TuningTest, StepsNeedTheWordInTheDevicesOwnForm) {
  for (const char* word : {"32f0b146", "32F0B14f", "3 F0B146"}) {
    for (double size : {4096.0, 256.0, 16.0, 1.0}) {
      for (StepDirection direction : {StepDirection::Up, StepDirection::Down}) {
        port->answerNextStatus(std::string("R=50255000.000000Hz F=") + word + "SN000001\r\nD=0\r\n");
        start();
        step(session, size, direction);
        EXPECT_EQ(port->lines, std::vector<std::string>{"S"}) << word << ' ' << size;
        EXPECT_TRUE(screen.transcript().starts_with("\nReported word is not 8 upper-case hex digits: no step sent\n"
                                                    "{COL 2} R="))
            << screen.transcript();
      }
    }
  }
}

TEST_F(TuningTest, NoReferenceRefusesEveryWord) {
  port->reference = "xxxxxxxxxxxxxxx";
  start();
  setBinaryFrequency(session);
  EXPECT_EQ(port->lines, std::vector<std::string>{"S"});
  EXPECT_NE(screen.transcript().find("Should be in the range of 0Hz to 0.000000Hz"), std::string::npos);
}

TEST_F(TuningTest, BinaryPresetAndShortReply) {
  start();
  setBinaryFrequency(session);
  EXPECT_EQ(port->lines.front(), "F=2ABB5362SN000001");

  port->serial = "";  // a 30-character reply: commands carry no serial field
  start();
  setBinaryFrequency(session);
  EXPECT_EQ(port->lines.front(), "F=2ABB5362");
}

TEST_F(TuningTest, MultiplierEntryShowsTheValueAndRoundsToFloat) {
  start();
  screen.typeLine("0.3");
  editMultiplier(session);
  EXPECT_EQ(session.tuning.IncDecMultiplier, 0.3f);
  EXPECT_EQ(screen.transcript().substr(0, 7 + 56 + 3), "{COL 2}" + std::string(56, ' ') + " 1 ");
  EXPECT_NE(screen.transcript().find("\n" + std::string(39, ' ') + "Inc/Dec Multiplyer 0.3\n"),
            std::string::npos);
  EXPECT_EQ(port->lines, std::vector<std::string>{"S"});
}

TEST_F(TuningTest, MultiplierBeyondTheFloatRangeIsRefused) {
  struct Case {
    const char* typed;
    float multiplier;  // afterwards, from 2
  } cases[] = {
      {"1E39", 2.0f},
      {"-1E39", 2.0f},
      {"3.4028234663852886E38", 3.4028234663852886e38f},
      {"3.4028235E38", 3.4028234663852886e38f},  // still rounds down to the largest
      {"3.40282357E38", 2.0f},                   // past half way: no float
  };
  for (const Case& c : cases) {
    start();
    session.tuning.IncDecMultiplier = 2.0f;
    screen.typeLine(c.typed);
    editMultiplier(session);
    EXPECT_EQ(session.tuning.IncDecMultiplier, c.multiplier) << c.typed;
    EXPECT_EQ(screen.transcript().find("OVERFLOW\n") != std::string::npos, c.multiplier == 2.0f) << c.typed;
    EXPECT_EQ(port->lines, std::vector<std::string>{"S"});
  }
}

// The word itself goes out, in upper case, with the reported serial field;
// the words no frequency reaches, and a serial field that would break the
// framing, never do.
TEST_F(TuningTest, WordCommandSendsTheWordItself) {
  struct Case {
    std::uint32_t word;
    std::vector<std::string> sent;
  } cases[] = {
      {0x2ABB5362, {"F=2ABB5362SN000001", "S"}},
      {0x00000000, {"F=00000000SN000001", "S"}},
      {0x000000FF, {"F=000000FFSN000001", "S"}},
      {0x7FFFFFFF, {"F=7FFFFFFFSN000001", "S"}},
      {0x80000000, {}},
      {0xFFFFFFFF, {}},
  };
  for (const Case& c : cases) {
    start();
    sendWordCommand(session, c.word);
    EXPECT_EQ(port->lines, c.sent.empty() ? std::vector<std::string>{"S"} : c.sent) << c.word;
    if (c.sent.empty()) {
      EXPECT_TRUE(screen.transcript().starts_with("Should be in the range of 00000000 to 7FFFFFFF\n"))
          << screen.transcript();
    }
  }
  start();
  session.device.SerialNumberText = "SN0,0001";
  sendWordCommand(session, 0x2ABB5362);
  EXPECT_EQ(port->lines, std::vector<std::string>{"S"});
  EXPECT_TRUE(screen.transcript().starts_with("Serial number holds a comma or a line end: not sent\n"))
      << screen.transcript();
}

}  // namespace
}  // namespace devicelink
