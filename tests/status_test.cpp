// The status line as the device's reply makes it, and the start-up exchange
// that brings the device to the configured frequency.

#include <cstdint>
#include <cstdio>

#include "tests/harness.h"

namespace e2e {
namespace {

constexpr int kFirstStatusRow = 18;  // below the 17 rows of the title screen

/// round(hertz / reference * 2^32), worked out exactly in integers: the
/// reference is given in micro-hertz, as the simulator keeps it.
std::string wordFor(std::uint64_t hertz, std::uint64_t referenceMicrohertz) {
  using Wide = unsigned __int128;
  const Wide numerator = (Wide(hertz) * 1'000'000u) << 32;
  const Wide denominator = referenceMicrohertz;
  const auto word = static_cast<std::uint32_t>((2 * numerator + denominator) / (2 * denominator));
  char text[9];
  std::snprintf(text, sizeof text, "%08X", word);
  return text;
}

struct StatusCase {
  const char* name;
  std::vector<std::string> simOptions;
  std::string line;  ///< the status line from column 2
  friend void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }
};

class StatusLines : public EndToEnd, public ::testing::WithParamInterface<StatusCase> {};

// The first status line of the run shows the device as it started: the reply
// whole, the frequency of the reported word rounded to 6 decimals, the word
// worked out again from that frequency.
TEST_P(StatusLines, ShowTheReplyTheFrequencyAndTheWord) {
  ASSERT_TRUE(startUp(GetParam().simOptions));
  EXPECT_EQ(program_->row(kFirstStatusRow), " " + GetParam().line) << program_->dump();
}

INSTANTIATE_TEST_SUITE_P(
    E2e, StatusLines,
    ::testing::Values(
        StatusCase{"DefaultDevice",
                   {},
                   " R=50255000.000000Hz F=32F0B146SN000001        10000000.004566 Hz 32F0B146 hex"},
        StatusCase{"ReferenceWithFraction",
                   {"--reference", "50255055.46875"},
                   " R=50255055.468750Hz F=32F0B146SN000001        10000011.042025 Hz 32F0B146 hex"},
        StatusCase{"TopOfTheReferenceWindow",
                   {"--reference", "50255100", "--word", "7FFFFFFF"},
                   " R=50255100.000000Hz F=7FFFFFFFSN000001        25127549.988299 Hz 7FFFFFFF hex"},
        StatusCase{"WordZero",
                   {"--word", "00000000"},
                   " R=50255000.000000Hz F=00000000SN000001               0.000000 Hz 00000000 hex"},
        StatusCase{"WordOne",
                   {"--word", "00000001"},
                   " R=50255000.000000Hz F=00000001SN000001               0.011701 Hz 00000001 hex"},
        // Exactly 147231.4453125 Hz: the tie at the seventh decimal goes up.
        StatusCase{"ExactTieRoundsUp",
                   {"--word", "00C00000"},
                   " R=50255000.000000Hz F=00C00000SN000001          147231.445313 Hz 00C00000 hex"},
        StatusCase{"WordSixteen",
                   {"--word", "00000010"},
                   " R=50255000.000000Hz F=00000010SN000001               0.187214 Hz 00000010 hex"},
        StatusCase{"HighestSendableWord",
                   {"--word", "7FFFFFFF"},
                   " R=50255000.000000Hz F=7FFFFFFFSN000001        25127499.988299 Hz 7FFFFFFF hex"},
        StatusCase{"HalfTheWordRange",
                   {"--word", "80000000"},
                   " R=50255000.000000Hz F=80000000SN000001        25127500.000000 Hz 80000000 hex"},
        StatusCase{"AboveHalfWithReferenceFraction",
                   {"--reference", "50255055.46875", "--word", "80000001"},
                   " R=50255055.468750Hz F=80000001SN000001        25127527.746076 Hz 80000001 hex"},
        StatusCase{"HighestWord",
                   {"--word", "FFFFFFFF"},
                   " R=50255000.000000Hz F=FFFFFFFFSN000001        50254999.988299 Hz FFFFFFFF hex"},
        StatusCase{"HighestWordAtTheTopReference",
                   {"--reference", "50255100", "--word", "FFFFFFFF"},
                   " R=50255100.000000Hz F=FFFFFFFFSN000001        50255099.988299 Hz FFFFFFFF hex"},
        StatusCase{"SerialWithBlanks",
                   {"--serial", "A B"},
                   " R=50255000.000000Hz F=32F0B146A B             10000000.004566 Hz 32F0B146 hex"},
        // A 30-character reply: the serial-number field is empty.
        StatusCase{"NoSerialField",
                   {"--no-serial"},
                   " R=50255000.000000Hz F=32F0B146        10000000.004566 Hz 32F0B146 hex"},
        // No word belongs to a reference of 0.
        StatusCase{"ZeroReference",
                   {"--reference", "0"},
                   " R=00000000.000000Hz F=32F0B146SN000001               0.000000 Hz ???????? hex"}),
    CaseName());

// Lower-case digits count by the character-code rule ('f' as 47, 'b' as 43),
// so the device's word is misread, and the line shows the misread word in the
// only form the program writes words: 8 capital digits.
class StatusQuery : public EndToEnd {};

TEST_F(StatusQuery, ShowsALowerCaseWordAsTheWordItIsReadAs) {
  ASSERT_TRUE(startUp({"--fault", "lowercase-word"}));
  const std::string line = program_->row(kFirstStatusRow);
  EXPECT_EQ(line, "  R=50255000.000000Hz F=32f0b146SN000001        10394150.852954 Hz 34F2B146 hex")
      << program_->dump();

  ASSERT_GE(line.size(), 12u);
  const std::string shown = line.substr(line.size() - 12, 8);
  EXPECT_NE(shown, "32F0B146");
  EXPECT_EQ(shown.find_first_not_of("0123456789ABCDEF"), std::string::npos) << shown;
}

// A serial-number field that would set the terminal's window title (ESC ] 0 ;
// ... BEL) shows a "?" for each control byte, so the line keeps its width,
// and goes back to the device as it came.
TEST_F(StatusQuery, ShowsControlBytesOfTheReplyAsQuestionMarks) {
  ASSERT_TRUE(startUp({"--serial", "\x1b]0;pwn\x07"}));
  EXPECT_EQ(program_->row(kFirstStatusRow),
            "  R=50255000.000000Hz F=32F0B146?]0;pwn?        10000000.004566 Hz 32F0B146 hex")
      << program_->dump();
  EXPECT_EQ(program_->output().find("\x1b]"), std::string::npos) << visible(program_->output());
  EXPECT_EQ(program_->output().find('\x07'), std::string::npos) << visible(program_->output());
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=32F0B146\\x1b]0;pwn\\x07", "S"}));
}

// A reply that ends inside the word: error 5, and not even the reply text
// reaches the screen.
TEST_F(StatusQuery, WritesNoLineForAReplyTooShortToHoldTheWord) {
  writeConfig();
  ASSERT_TRUE(startSimulator({"--fault", "short-reply"}));
  Program& run = startProgram();
  ASSERT_EQ(run.waitForExit(), ExitStatus::exited(5)) << run.dump();
  EXPECT_EQ(run.statusLinesWritten(), 0u) << run.dump();
  EXPECT_FALSE(run.screen().contains("R=")) << run.dump();
  EXPECT_FALSE(run.screen().contains("hex")) << run.dump();
  EXPECT_TRUE(run.screen().findRowStartingWith("Error 5 at pgm-ctr: ", kFirstStatusRow))
      << run.dump();
  EXPECT_EQ(simLog(), std::vector<std::string>{"S"});
}

struct StartUpCase {
  const char* name;
  std::vector<std::string> simOptions;
  std::string frequency;     ///< the configured output frequency
  std::string command;       ///< the frequency command the device gets
  friend void PrintTo(const StartUpCase& c, std::ostream* out) { *out << c.name; }
};

class StartUpExchange : public EndToEnd, public ::testing::WithParamInterface<StartUpCase> {};

// The device is asked first; the configured frequency goes out as the word at
// the reference the device reported, with the serial characters it reported;
// then it is asked again, and the second line shows what it now holds.
TEST_P(StartUpExchange, QueriesThenSendsTheConfiguredFrequencyThenQueries) {
  const StartUpCase& c = GetParam();
  ASSERT_TRUE(startUp(c.simOptions, "COM1\r\n" + c.frequency + "\r\n"));
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", c.command, "S"}));

  const std::string digits = c.command.substr(2, 8);
  const std::string second = program_->row(kFirstStatusRow + 1);
  EXPECT_TRUE(second.starts_with("  R=")) << program_->dump();
  EXPECT_NE(second.find("Hz F=" + digits), std::string::npos) << program_->dump();
  EXPECT_TRUE(second.ends_with(" " + digits + " hex")) << program_->dump();
}

INSTANTIATE_TEST_SUITE_P(
    E2e, StartUpExchange,
    ::testing::Values(
        StartUpCase{"DefaultDevice", {}, "10000000", "F=32F0B146SN000001"},
        StartUpCase{"ReportedReferenceWithFraction",
                    {"--reference", "50255055.46875"},
                    "10000000",
                    "F=" + wordFor(10'000'000, 50'255'055'468'750) + "SN000001"},
        StartUpCase{"ReportedTopReference",
                    {"--reference", "50255100"},
                    "5000000",
                    "F=" + wordFor(5'000'000, 50'255'100'000'000) + "SN000001"},
        StartUpCase{"ReportedSerial", {"--serial", "XY-42"}, "10000000", "F=32F0B146XY-42   "},
        StartUpCase{"NoSerialReported", {"--no-serial"}, "10000000", "F=32F0B146"},
        StartUpCase{"ZeroHertz", {}, "0", "F=00000000SN000001"},
        // -0.004 Hz is word -0.34, which rounds to 0.
        StartUpCase{"TinyNegativeRoundingToZero", {}, "-0.004", "F=00000000SN000001"},
        StartUpCase{"HighestWord", {}, "25127499.988299", "F=7FFFFFFFSN000001"}),
    CaseName());

struct RefusedCase {
  const char* name;
  std::vector<std::string> simOptions;
  std::string frequency;
  std::string message;
  friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }
};

class StartUpRefusal : public EndToEnd, public ::testing::WithParamInterface<RefusedCase> {};

// A configured frequency with no word from 0 to 2^31-1 at the reported
// reference is not sent: a line names the range, and only the second status
// query goes to the device.
TEST_P(StartUpRefusal, NamesTheRangeAndSendsNoFrequency) {
  const RefusedCase& c = GetParam();
  ASSERT_TRUE(startUp(c.simOptions, "COM1\r\n" + c.frequency + "\r\n"));
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "S"}));
  EXPECT_TRUE(statusLineAt(program_->screen(), kFirstStatusRow));
  EXPECT_EQ(program_->row(kFirstStatusRow + 1), c.message) << program_->dump();
  EXPECT_TRUE(statusLineAt(program_->screen(), kFirstStatusRow + 2));
  EXPECT_EQ(program_->cursor(), (Position{kFirstStatusRow + 3, 1}));
}

INSTANTIATE_TEST_SUITE_P(
    E2e, StartUpRefusal,
    ::testing::Values(
        RefusedCase{"AboveHalfTheReference", {}, "30000000",
                    "Should be in the range of 0Hz to 25127499.988299Hz"},
        RefusedCase{"WordTwoToThe31", {}, "25127500",
                    "Should be in the range of 0Hz to 25127499.988299Hz"},
        RefusedCase{"NegativeFrequency", {}, "-1",
                    "Should be in the range of 0Hz to 25127499.988299Hz"},
        RefusedCase{"AtTheTopReference", {"--reference", "50255100"}, "30000000",
                    "Should be in the range of 0Hz to 25127549.988299Hz"},
        RefusedCase{"ZeroReference", {"--reference", "0"}, "10000000",
                    "Should be in the range of 0Hz to 0.000000Hz"}),
    CaseName());

}  // namespace
}  // namespace e2e
