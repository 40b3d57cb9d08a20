// The tuning commands against a scripted port: what goes out on the line
// for each command, and what the screen says when a word is refused.

#include "link/tuning.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "link/entry_commands.h"
#include "link/program_end.h"
#include "link/session.h"
#include "link/status.h"
#include "numentry/entry_console.h"
#include "numentry/number_entry.h"

namespace devicelink {
namespace {

/// Answers like a device that takes every word and reports what it holds,
/// optionally off by `reportOffset` so tests can tell reported from sent.
class ScriptedPort : public platform::SerialPort {
 public:
  std::vector<std::string> lines;  ///< every command line received
  std::string reference = "50255000.000000";
  unsigned word = 0x32F0B146;
  std::string serial = "SN000001";
  int reportOffset = 0;

  platform::WriteResult write(std::string_view bytes) override {
    for (char c : bytes) {
      if (c != '\r') {
        partial_.push_back(c);
        continue;
      }
      lines.push_back(partial_);
      answer(partial_);
      partial_.clear();
    }
    return {true, {}};
  }
  platform::ReadResult readByte(std::chrono::milliseconds) override {
    if (pending_.empty()) return {platform::ReadResult::Kind::TimedOut, 0, {}};
    unsigned char b = static_cast<unsigned char>(pending_.front());
    pending_.pop_front();
    return {platform::ReadResult::Kind::Byte, b, {}};
  }
  void close() override {}

 private:
  void answer(const std::string& line) {
    if (line == "S") {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%08X", word + static_cast<unsigned>(reportOffset));
      queue("R=" + reference + "Hz F=" + digits + serial + "\r\nD=0\r\n");
    } else if (line.rfind("F=", 0) == 0 && line.size() >= 10) {
      word = static_cast<unsigned>(std::stoul(line.substr(2, 8), nullptr, 16));
      serial = line.substr(10);
      queue("OK\r\n");
    } else {
      queue("OK\r\n");
    }
  }
  void queue(const std::string& s) { pending_.insert(pending_.end(), s.begin(), s.end()); }

  std::string partial_;
  std::deque<char> pending_;
};

/// Records the screen as text; typed lines come from a script.
class ScriptedScreen : public platform::Console, public numentry::EntryConsole {
 public:
  std::string text;
  std::deque<std::string> typed;

  void clearScreen() override { text += "<clear>"; }
  void setForeground(int) override {}
  void setColours(int, int) override {}
  void moveToColumn(int column) override { text += "<col" + std::to_string(column) + ">"; }
  void write(std::string_view t) override { text += t; }
  void endLine() override { text += "\n"; }
  platform::KeyPoll pollKey() override { return {platform::KeyPoll::Kind::EndOfInput, {}}; }
  void waitForKey() override {}
  std::optional<std::string> readLine(std::size_t) override { return readLine(); }
  void flush() override {}

  void print(std::string_view t) override { write(t); }
  std::optional<std::string> readLine() override {
    if (typed.empty()) return std::nullopt;
    std::string line = typed.front();
    typed.pop_front();
    text += line + "\n";
    return line;
  }
  bool breakRequested() override { return false; }
};

class TuningTest : public ::testing::Test {
 protected:
  TuningTest() : entry(screen), session(screen, screen, entry) {
    auto owned = std::make_unique<ScriptedPort>();
    port = owned.get();
    session.link = std::make_unique<DeviceLink>(std::move(owned));
  }

  /// Queries once so the session holds the device's state, then forgets
  /// what that exchange put on the line and the screen.
  void start() {
    queryStatus(session);
    port->lines.clear();
    screen.text.clear();
  }

  ScriptedScreen screen;
  numentry::NumberEntry entry;
  Session session;
  ScriptedPort* port = nullptr;
};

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
  EXPECT_EQ(screen.text,
            "Should be in the range of 0Hz to 25127499.988299Hz\n"
            "<col2> R=50255000.000000Hz F=00000000SN000001               0.000000 Hz 00000000 hex\n");

  port->word = 0x7FFFFFFF;
  start();
  step(session, 1, StepDirection::Up);
  EXPECT_EQ(port->lines, std::vector<std::string>{"S"});

  for (double target : {-1.0, -0.01, 25127500.0, 1e300}) {
    start();
    sendFrequencyCommand(session, target);
    EXPECT_EQ(port->lines, std::vector<std::string>{"S"}) << target;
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

TEST_F(TuningTest, NoReferenceRefusesEveryWord) {
  port->reference = "xxxxxxxxxxxxxxx";
  start();
  setBinaryFrequency(session);
  EXPECT_EQ(port->lines, std::vector<std::string>{"S"});
  EXPECT_NE(screen.text.find("Should be in the range of 0Hz to 0.000000Hz"), std::string::npos);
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
  screen.typed = {"0.3"};
  editMultiplier(session);
  EXPECT_EQ(session.tuning.IncDecMultiplier, 0.3f);
  EXPECT_EQ(screen.text.substr(0, 6 + 56 + 3), "<col2>" + std::string(56, ' ') + " 1 ");
  EXPECT_NE(screen.text.find("\n" + std::string(39, ' ') + "Inc/Dec Multiplyer 0.3\n"),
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
    screen.typed = {c.typed};
    editMultiplier(session);
    EXPECT_EQ(session.tuning.IncDecMultiplier, c.multiplier) << c.typed;
    EXPECT_EQ(screen.text.find("OVERFLOW\n") != std::string::npos, c.multiplier == 2.0f) << c.typed;
    EXPECT_EQ(port->lines, std::vector<std::string>{"S"});
  }
}

TEST_F(TuningTest, SerialNumberEntry) {
  start();
  screen.typed = {"1234,5678"};
  enterSerialNumber(session);
  EXPECT_EQ(port->lines, (std::vector<std::string>{"F=32F0B1461234", "S"}));

  start();
  screen.typed = {"\"ab,cd\""};
  enterSerialNumber(session);
  EXPECT_EQ(port->lines, std::vector<std::string>{"S"});
  EXPECT_NE(screen.text.find("Serial number must not contain commas, quotes or control characters\n"),
            std::string::npos);
}

TEST_F(TuningTest, ReferenceEntryWindow) {
  start();
  screen.typed = {"50255000.1234565"};
  enterReferenceFrequency(session);
  EXPECT_EQ(port->lines, (std::vector<std::string>{"R=50255000.123457", "S"}));

  start();
  screen.typed = {"REF 101 +"};
  enterReferenceFrequency(session);
  EXPECT_EQ(port->lines, std::vector<std::string>{"S"});
  EXPECT_NE(screen.text.find("Should be in the range of 50255000Hz to 50255100Hz\n"),
            std::string::npos);
}

TEST_F(TuningTest, EndOfInputInsideAnEntryEndsAsQuit) {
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
