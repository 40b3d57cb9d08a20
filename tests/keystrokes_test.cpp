// Typing ahead: a thousand keys typed at once while the device answers
// slowly are all handled, in the order typed, none lost and none doubled.
// The device's log shows the commands of every key in order.

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

constexpr int kKeys = 1000;
constexpr char kSerial[] = "SN000001";

std::string hexWord(std::uint32_t word) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", word);
  return text;
}

/// The commands each key makes the program send, given the word the device
/// holds (which the step keys and "B" change).
struct KeyEffect {
  char key;
  int step;  ///< word units for a step key
  enum Kind { Status, Eeprom, Binary, Step } kind;
};
constexpr KeyEffect kKeyEffects[] = {
    {'S', 0, KeyEffect::Status},  {'s', 0, KeyEffect::Status},   {'C', 0, KeyEffect::Status},
    {'?', 0, KeyEffect::Status},  {'E', 0, KeyEffect::Eeprom},   {'B', 0, KeyEffect::Binary},
    {']', 1, KeyEffect::Step},    {'[', -1, KeyEffect::Step},    {'}', 16, KeyEffect::Step},
    {'{', -16, KeyEffect::Step},  {'=', 256, KeyEffect::Step},   {'-', -256, KeyEffect::Step},
    {'+', 4096, KeyEffect::Step}, {'_', -4096, KeyEffect::Step},
};

class Keystrokes : public EndToEnd {};

TEST_F(Keystrokes, AThousandKeysTypedAheadAreAllHandledInOrder) {
  writeConfig();
  // 3 ms before every reply: each key keeps the program waiting for the
  // device while the keys behind it wait in the keyboard buffer.
  ASSERT_TRUE(startSimulator({"--delay-ms", "3"}));
  Program& run = startProgram();
  // Typed once the program holds the keyboard (raw, no echo), while the
  // start-up is still waiting for the device.
  ASSERT_TRUE(run.waitUntil([&] { return run.termiosNow() != run.termiosBefore(); }, 5s,
                            "the program to take the keyboard"));

  std::mt19937 random(1000);
  std::uniform_int_distribution<size_t> pick(0, std::size(kKeyEffects) - 1);
  std::string keys;
  std::vector<std::string> expected = {"S", "F=32F0B146" + std::string(kSerial), "S"};
  std::uint32_t word = 0x32F0B146;
  for (int i = 0; i < kKeys; ++i) {
    const KeyEffect& effect = kKeyEffects[pick(random)];
    keys += effect.key;
    switch (effect.kind) {
      case KeyEffect::Status: break;
      case KeyEffect::Eeprom: expected.push_back("E"); break;
      case KeyEffect::Binary:
        word = 0x2ABB5362;
        expected.push_back("F=" + hexWord(word) + kSerial);
        break;
      case KeyEffect::Step:
        word = static_cast<std::uint32_t>(static_cast<std::int64_t>(word) + effect.step);
        expected.push_back("F=" + hexWord(word) + kSerial);
        break;
    }
    expected.push_back("S");
  }
  run.type(keys + "Q");

  ASSERT_EQ(run.waitForExit(50s), ExitStatus::exited(0)) << run.dump();
  EXPECT_EQ(run.statusLinesWritten(), static_cast<size_t>(2 + kKeys));
  const std::vector<std::string> log = simLog();
  EXPECT_EQ(log.size(), expected.size());
  // The first difference, rather than two thousand lines.
  for (size_t i = 0; i < std::min(log.size(), expected.size()); ++i) {
    if (log[i] != expected[i]) {
      ADD_FAILURE() << "command " << i + 1 << " was \"" << log[i] << "\", expected \""
                    << expected[i] << "\"";
      break;
    }
  }
  EXPECT_TRUE(run.screen().contains(hexWord(word) + kSerial)) << run.dump();
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
}

}  // namespace
}  // namespace e2e
