// calibrate end to end: the reference worked out from a measured output and
// the reported word, sent as ref sends it, and the word that `set` then
// picks, against exact arithmetic. The simulator's log shows every line.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

class Calibrate : public EndToEnd {};

// The word in "F=XXXXXXXX..." of a log line.
std::uint32_t sentWord(const std::string& line) { return static_cast<std::uint32_t>(std::stoul(line.substr(2, 8), nullptr, 16)); }

// With a word of 2^30, measured * 2^32 / word is measured * 4: exact, so the
// reference is known to the last micro-hertz, rounding included. Then `set`
// gives the word whose output lies nearest to 10 MHz by that reference:
// |word * reference - 10^7 * 2^32| at most reference / 2, in whole
// micro-hertz units, with no rounding anywhere.
TEST_F(Calibrate, SetsTheReferenceTheMeasurementGivesAndSetThenHitsTheFrequency) {
  struct Case {
    const char* measured;
    const char* sent;
    std::int64_t microhertz;
  } cases[] = {
      {"12563752.5", "R=50255010.000000", 50255010000000},
      {"12563752.50000013", "R=50255010.000001", 50255010000001},  // x 4 = ...00000052: up
      {"12563752.50000011", "R=50255010.000000", 50255010000000},  // x 4 = ...00000044: down
      {" 12563770\t", "R=50255080.000000", 50255080000000},
  };
  for (const Case& c : cases) {
    writeConfig();
    ASSERT_TRUE(startSimulator({"--word", "40000000"}));
    const std::size_t before = simLog().size();  // the log file outlives a simulator
    const CommandResult calibrate = runCommand({"calibrate", c.measured});
    EXPECT_EQ(calibrate.status, ExitStatus::exited(0)) << calibrate.err;
    EXPECT_EQ(calibrate.err, "");
    EXPECT_TRUE(calibrate.out.starts_with(std::string(c.sent).substr(0, 17) + "Hz F=40000000SN000001")) << calibrate.out;
    const CommandResult set = runCommand({"set", "10e6"});
    EXPECT_EQ(set.status, ExitStatus::exited(0)) << set.err;
    std::vector<std::string> log = simLog();
    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(before));
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3), (std::vector<std::string>{"S", c.sent, "S"}));
    const std::uint32_t word = sentWord(log[4]);
    const __int128 target = static_cast<__int128>(10000000) * 1000000 * (static_cast<__int128>(1) << 32);
    const __int128 reached = static_cast<__int128>(word) * c.microhertz;
    const __int128 miss = reached > target ? reached - target : target - reached;
    EXPECT_LE(miss * 2, static_cast<__int128>(c.microhertz)) << c.measured << ": word " << std::hex << word;
    sim_.reset();
  }
}

TEST_F(Calibrate, RefusesAsRefRefusesAndTriesFirstWithDryRun) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> sent;
    std::string out, err;
    int status;
  } cases[] = {
      {{"--dry-run", "calibrate", "10000000.0521"}, {"S"}, "R=50255000.238883\n", "", 0},
      {{"--dry-run", "--json", "calibrate", "10000000.0521"}, {"S"}, "{\"would_send\":\"R=50255000.238883\"}\n", "", 0},
      {{"calibrate", "9999999"}, {"S"}, "", "Should be in the range of 50255000Hz to 50255100Hz\n", 1},
      {{"calibrate", "10000025"}, {"S"}, "", "Should be in the range of 50255000Hz to 50255100Hz\n", 1},
      {{"calibrate", "0"}, {"S"}, "", "Should be in the range of 50255000Hz to 50255100Hz\n", 1},
      {{"calibrate", "-10000000.05"}, {"S"}, "", "Should be in the range of 50255000Hz to 50255100Hz\n", 1},
      {{"calibrate", "1e999"}, {"S"}, "", "Should be in the range of 50255000Hz to 50255100Hz\n", 1},
      {{"calibrate", "10MHz"}, {}, "",
       "fe5680a: 'calibrate' needs the measured frequency in Hz as a number, such as 10000000.0123, not '10MHz' (see "
       "'fe5680a --help')\n",
       2},
  };
  for (const Case& c : cases) {
    const std::size_t before = simLog().size();
    const CommandResult result = runCommand(c.arguments);
    const std::vector<std::string> log = simLog();
    EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(before), log.end()), c.sent)
        << c.arguments.back();
    EXPECT_EQ(result.out, c.out) << c.arguments.back();
    EXPECT_EQ(result.err, c.err) << c.arguments.back();
    EXPECT_EQ(result.status, ExitStatus::exited(c.status)) << c.arguments.back();
  }
}

// Only a word in the device's own form, and not 0, gives a reference.
TEST_F(Calibrate, NeedsAWordToWorkFrom) {
  writeConfig();
  ASSERT_TRUE(startSimulator({"--word", "00000000"}));
  const CommandResult zero = runCommand({"calibrate", "10000000"});
  EXPECT_EQ(zero.status, ExitStatus::exited(1));
  EXPECT_EQ(zero.err, "Reported word is 00000000: the output has no frequency to calibrate against\n");
  EXPECT_EQ(simLog(), std::vector<std::string>{"S"});
}

}  // namespace
}  // namespace e2e
