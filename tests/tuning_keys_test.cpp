// The step keys and key B: each sends one frequency command built from the
// word the device reported last, then queries the status.

#include "tests/harness.h"

namespace e2e {
namespace {

/// What the default device hears during the start-up, before any key.
std::vector<std::string> afterStartUp(const std::vector<std::string>& more,
                                      const std::string& command = "F=32F0B146SN000001") {
  std::vector<std::string> log{"S", command, "S"};
  log.insert(log.end(), more.begin(), more.end());
  return log;
}

class TuningKeys : public EndToEnd {
 protected:
  /// Types `keys` and waits for `commands` more status lines.
  bool press(std::string_view keys, size_t commands = 1) {
    const size_t before = program_->statusLinesWritten();
    program_->type(keys);
    return program_->waitForStatusLines(before + commands);
  }
};

struct StepCase {
  const char* name;
  std::string key;
  std::string word;  ///< sent from the reported 32F0B146
  friend void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }
};

class StepKeys : public TuningKeys, public ::testing::WithParamInterface<StepCase> {};

// With the multiplier 1 each key moves the word by its own size, keeps the
// reported serial characters, and the status line that follows, on the row
// of the key's echo, shows the device holding the new word.
TEST_P(StepKeys, MoveTheReportedWordByTheirSize) {
  const StepCase& c = GetParam();
  ASSERT_TRUE(startUp());
  const int row = program_->cursor().row;
  ASSERT_TRUE(press(c.key));
  EXPECT_EQ(simLog(), afterStartUp({"F=" + c.word + "SN000001", "S"}));
  const std::string line = program_->row(row);
  EXPECT_TRUE(line.starts_with(c.key + " R=50255000.000000Hz F=" + c.word + "SN000001"))
      << program_->dump();
  EXPECT_TRUE(line.ends_with(" " + c.word + " hex")) << program_->dump();
}

INSTANTIATE_TEST_SUITE_P(E2e, StepKeys,
                         ::testing::Values(StepCase{"Plus", "+", "32F0C146"},
                                           StepCase{"Equals", "=", "32F0B246"},
                                           StepCase{"RightBrace", "}", "32F0B156"},
                                           StepCase{"RightBracket", "]", "32F0B147"},
                                           StepCase{"Underscore", "_", "32F0A146"},
                                           StepCase{"Minus", "-", "32F0B046"},
                                           StepCase{"LeftBrace", "{", "32F0B136"},
                                           StepCase{"LeftBracket", "[", "32F0B145"}),
                         CaseName());

// Every step key sets its own size: "[" after "+" steps by 1, not 4096, and
// from the word reported after "+".
TEST_F(TuningKeys, SetTheirOwnStepSizeEachTime) {
  ASSERT_TRUE(startUp());
  ASSERT_TRUE(press("+"));
  ASSERT_TRUE(press("["));
  EXPECT_EQ(simLog(), afterStartUp({"F=32F0C146SN000001", "S", "F=32F0C145SN000001", "S"}));
}

// The device here reports its word 256 above what it holds: the second step
// has to start from that report, not from the word the program sent.
TEST_F(TuningKeys, StepFromTheWordTheDeviceReportedLast) {
  ASSERT_TRUE(startUp({"--report-offset", "256"}));
  ASSERT_TRUE(press("]"));
  ASSERT_TRUE(press("]"));
  EXPECT_EQ(simLog(), afterStartUp({"F=32F0B247SN000001", "S", "F=32F0B348SN000001", "S"}));
}

// Keys typed while the device is slow wait their turn: three commands, one
// after the other, each its own row.
TEST_F(TuningKeys, TypedAheadAreHandledInOrder) {
  ASSERT_TRUE(startUp({"--delay-ms", "100"}));
  const int row = program_->cursor().row;
  ASSERT_TRUE(press("]]]", 3));
  EXPECT_EQ(simLog(), afterStartUp({"F=32F0B147SN000001", "S", "F=32F0B148SN000001", "S",
                                    "F=32F0B149SN000001", "S"}));
  const std::string words[] = {"32F0B147", "32F0B148", "32F0B149"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(program_->row(row + i).starts_with("] R=50255000.000000Hz F=" + words[i]))
        << program_->dump();
  }
}

// Key B sends 2^23 Hz, which has the word 2ABB5362 at 50255000 Hz, from
// wherever the output stood.
TEST_F(TuningKeys, BinaryKeySendsTwoToThe23Hertz) {
  ASSERT_TRUE(startUp({}, "COM1\r\n5000000\r\n"));
  ASSERT_TRUE(press("+"));
  ASSERT_TRUE(press("b"));
  const auto log = simLog();
  ASSERT_EQ(log.size(), 7u) << program_->dump();
  EXPECT_NE(log[3], "F=2ABB5362SN000001");
  EXPECT_EQ(log[5], "F=2ABB5362SN000001");
  EXPECT_EQ(log[6], "S");
  EXPECT_TRUE(program_->row(program_->cursor().row - 1).ends_with(" 2ABB5362 hex"))
      << program_->dump();
}

struct RefusedKey {
  const char* name;
  std::vector<std::string> simOptions;
  std::string frequency;  ///< configured: where the word stands before the key
  std::string startCommand;
  std::string key;
  std::string message;
  friend void PrintTo(const RefusedKey& c, std::ostream* out) { *out << c.name; }
};

class RefusedKeys : public TuningKeys, public ::testing::WithParamInterface<RefusedKey> {};

// A key that would need a word outside 0 to 2^31-1 sends no frequency: the
// message stands on a row of its own under the echo, as key R's does under
// its typed line, and the status query is all the device hears.
TEST_P(RefusedKeys, NameTheRangeAndOnlyQueryTheStatus) {
  const RefusedKey& c = GetParam();
  ASSERT_TRUE(startUp(c.simOptions, "COM1\r\n" + c.frequency + "\r\n"));
  ASSERT_EQ(simLog(), afterStartUp({}, c.startCommand));
  const int row = program_->cursor().row;
  ASSERT_TRUE(press(c.key));
  EXPECT_EQ(simLog(), afterStartUp({"S"}, c.startCommand));
  EXPECT_EQ(program_->row(row), c.key) << program_->dump();
  EXPECT_EQ(program_->row(row + 1), c.message) << program_->dump();
  EXPECT_TRUE(statusLineAt(program_->screen(), row + 2));
}

INSTANTIATE_TEST_SUITE_P(
    E2e, RefusedKeys,
    ::testing::Values(
        RefusedKey{"DownOneFromWordZero", {}, "0", "F=00000000SN000001", "[",
                   "Should be in the range of 0Hz to 25127499.988299Hz"},
        RefusedKey{"Down4096FromWordZero", {}, "0", "F=00000000SN000001", "_",
                   "Should be in the range of 0Hz to 25127499.988299Hz"},
        RefusedKey{"UpOneFromTheHighestWord", {}, "25127499.988299", "F=7FFFFFFFSN000001", "]",
                   "Should be in the range of 0Hz to 25127499.988299Hz"},
        RefusedKey{"Up4096FromTheHighestWord", {}, "25127499.988299", "F=7FFFFFFFSN000001", "+",
                   "Should be in the range of 0Hz to 25127499.988299Hz"},
        // At 16 MHz, 2^23 Hz is above half the reference.
        RefusedKey{"BinaryAtALowReference", {"--reference", "16000000"}, "1000000",
                   "F=10000000SN000001", "B", "Should be in the range of 0Hz to 7999999.996275Hz"}),
    CaseName());

}  // namespace
}  // namespace e2e
