// Command mode takes only a status reply in the device's own form: what a
// run left behind on the line, stray bytes or a misread word are asked for
// again once the line is quiet, and after three replies are error 5, with
// nothing on stdout and no change sent. The interactive program is not
// concerned (fault_suite_test.cpp). Also the grid of --every after a stop.

#include <signal.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

// `pattern` read literally, except "<time>" for a UTC timestamp as the
// program writes them and "<pty>" for a pseudo-terminal's path.
bool matches(const std::string& text, const std::string& pattern) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  std::string expression = std::regex_replace(pattern, special, R"(\$&)");
  expression = std::regex_replace(expression, std::regex("<time>"),
                                  R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
  expression = std::regex_replace(expression, std::regex("<pty>"), R"(/dev/pts/\d+)");
  return std::regex_match(text, std::regex(expression));
}

const std::string kStatus = "R=50255000.000000Hz F=32F0B146SN000001        10000000.004566 Hz 32F0B146 hex";
const std::string kWordSet = "R=50255000.000000Hz F=12345678SN000001         3573688.881816 Hz 12345678 hex";
const std::string kJson =
    R"({"time":"<time>","reference_hz":50255000,"word":"32F0B146","serial":"SN000001",)"
    R"("frequency_hz":10000000.004565809,"second_item":"LOCK=1 TEMP=40.0C VDC=15.0"})";
const std::string kWordSent = "F=12345678SN000001";

const std::vector<std::string> kStatusCommand = {"status"};
const std::vector<std::string> kJsonStatus = {"--json", "status"};
const std::vector<std::string> kEvery = {"status", "--every", "0.1", "--count", "2"};
const std::vector<std::string> kJsonEvery = {"--json", "status", "--every", "0.1", "--count", "2"};
const std::vector<std::string> kWord = {"word", "12345678"};

struct FaultCase {
  const char* name;
  std::vector<std::string> simOptions;
  std::vector<std::string> arguments;
  int status;
  std::vector<std::string> out;  ///< the lines of stdout, as patterns
  /// The lines of stderr, as patterns. A fatal error's line is the first;
  /// the lines of what to do about it, if any, are not compared.
  std::vector<std::string> err;
  std::vector<std::string> sent;  ///< what the device heard, exactly
  friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
};

class StatusFaults : public EndToEnd, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(StatusFaults, OnlyTheDevicesFormIsTakenOrPrinted) {
  const FaultCase& c = GetParam();
  writeConfig();
  ASSERT_TRUE(startSimulator(c.simOptions));
  CommandResult result = runCommand(c.arguments, 20s);
  EXPECT_EQ(result.status, ExitStatus::exited(c.status)) << result.err;
  const std::vector<std::string> out = linesOf(result.out);
  ASSERT_EQ(out.size(), c.out.size()) << result.out;
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_TRUE(matches(out[i], c.out[i])) << out[i];
  std::vector<std::string> err = linesOf(result.err);
  // What to do about a fatal error follows its line; only the error is
  // this test's.
  if (c.err.size() == 1 && err.size() > 1 && c.err[0].starts_with("Error ")) err.resize(1);
  ASSERT_EQ(err.size(), c.err.size()) << result.err;
  for (std::size_t i = 0; i < err.size(); ++i) EXPECT_TRUE(matches(err[i], c.err[i])) << err[i];
  EXPECT_EQ(simLog(), c.sent);
}

// Each reply's reason, as the last of three replies gave it.
std::string formError(const std::string& reason) {
  return "Error 5 at pgm-ctr: queryStatus (" + reason + "; \"S\" sent 3 times)";
}
const std::string kLowerCase =
    formError("status reply has no word of 8 digits 0-9 or A-F in characters 23 to 30: '32f0b146'");
// The stray bytes come in a fixed cycle, so the third reply starts "/<>",
// the sixth "%&*".
const std::string kGarbage = formError("status reply has no reference above 0 Hz in characters 3 to 17: '>R=50255000.000'");
const std::string kGarbageLater = formError("status reply has no reference above 0 Hz in characters 3 to 17: '*R=50255000.000'");
const std::string kShort = formError("status reply of 28 characters has no 8-digit word");
const std::string kSilent = "Error 24 at pgm-ctr: queryStatus (COM1 -> <pty>: no answer from the device for 2 seconds)";
const std::string kFlood = "Error 5 at pgm-ctr: queryStatus (COM1 -> <pty>: reply item longer than 255 characters)";
const std::string kHangUp = "Error 57 at pgm-ctr: queryStatus (COM1 -> <pty>: hang-up)";
// The JSON string of an error line: its quotes escaped.
std::string jsonError(std::string line) {
  std::string escaped;
  for (char c : line) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return R"({"time":"<time>","error":")" + escaped + "\"}";
}

const std::vector<std::string> S1 = {"S"}, S2 = {"S", "S"}, S3 = {"S", "S", "S"},
                               S6 = {"S", "S", "S", "S", "S", "S"};

INSTANTIATE_TEST_SUITE_P(
    CommandMode, StatusFaults,
    ::testing::Values(
        // A device that does not answer is not asked again.
        FaultCase{"SilentStatus", {"--fault", "silent"}, kStatusCommand, 24, {}, {kSilent}, S1},
        FaultCase{"SilentJson", {"--fault", "silent"}, kJsonStatus, 24, {}, {kSilent}, S1},
        FaultCase{"SilentEvery", {"--fault", "silent"}, kEvery, 24, {}, {kSilent}, S1},
        FaultCase{"SilentWord", {"--fault", "silent"}, kWord, 24, {}, {kSilent}, S1},
        FaultCase{"SilentAfterOneStatus", {"--fault", "silent-after=1"}, kStatusCommand, 0, {kStatus}, {}, S1},
        FaultCase{"SilentAfterOneJson", {"--fault", "silent-after=1"}, kJsonStatus, 0, {kJson}, {}, S1},
        FaultCase{"SilentAfterOneEvery", {"--fault", "silent-after=1"}, kEvery, 24, {"<time> " + kStatus},
                  {kSilent}, S2},
        FaultCase{"SilentAfterOneWord", {"--fault", "silent-after=1"}, kWord, 24, {},
                  {"Error 24 at pgm-ctr: sendFrequencyCommand (COM1 -> <pty>: no answer from the device for 2 "
                   "seconds)"},
                  {"S", kWordSent}},
        // A hang-up is the end, wherever it comes.
        FaultCase{"HangUpAfterOneStatus", {"--fault", "hangup-after=1"}, kStatusCommand, 0, {kStatus}, {}, S1},
        FaultCase{"HangUpAfterOneJson", {"--fault", "hangup-after=1"}, kJsonStatus, 0, {kJson}, {}, S1},
        FaultCase{"HangUpAfterOneEvery", {"--fault", "hangup-after=1"}, kEvery, 57, {"<time> " + kStatus},
                  {kHangUp}, S1},
        FaultCase{"HangUpAfterOneWord", {"--fault", "hangup-after=1"}, kWord, 57, {},
                  {"Error 57 at pgm-ctr: sendFrequencyCommand (COM1 -> <pty>: hang-up)"}, S1},
        FaultCase{"HangUpMidReplyStatus", {"--fault", "hangup-mid-reply"}, kStatusCommand, 57, {}, {kHangUp}, S1},
        FaultCase{"HangUpMidReplyJson", {"--fault", "hangup-mid-reply"}, kJsonStatus, 57, {}, {kHangUp}, S1},
        FaultCase{"HangUpMidReplyEvery", {"--fault", "hangup-mid-reply"}, kEvery, 57, {}, {kHangUp}, S1},
        FaultCase{"HangUpMidReplyWord", {"--fault", "hangup-mid-reply"}, kWord, 57, {}, {kHangUp}, S1},
        // Every status reply is cut short, the word with it.
        FaultCase{"ShortReplyStatus", {"--fault", "short-reply"}, kStatusCommand, 5, {}, {kShort}, S3},
        FaultCase{"ShortReplyJson", {"--fault", "short-reply"}, kJsonStatus, 5, {}, {kShort}, S3},
        FaultCase{"ShortReplyEvery", {"--fault", "short-reply"}, kEvery, 5, {}, {"<time> " + kShort, "<time> " + kShort},
                  S6},
        FaultCase{"ShortReplyJsonEvery", {"--fault", "short-reply"}, kJsonEvery, 5,
                  {jsonError(kShort), jsonError(kShort)}, {"<time> " + kShort, "<time> " + kShort}, S6},
        FaultCase{"ShortReplyWord", {"--fault", "short-reply"}, kWord, 5, {}, {kShort}, S3},
        // The item after the change's "OK" would be read as the status: it
        // is asked for again, and the word the device took is printed.
        FaultCase{"ExtraItemStatus", {"--fault", "extra-item"}, kStatusCommand, 0, {kStatus}, {}, S1},
        FaultCase{"ExtraItemJson", {"--fault", "extra-item"}, kJsonStatus, 0, {kJson}, {}, S1},
        FaultCase{"ExtraItemEvery", {"--fault", "extra-item"}, kEvery, 0, {"<time> " + kStatus, "<time> " + kStatus},
                  {}, S2},
        FaultCase{"ExtraItemWord", {"--fault", "extra-item"}, kWord, 0, {kWordSet}, {}, {"S", kWordSent, "S", "S"}},
        // A word in lower case is not the device's form: read by the
        // character codes it would be ~394 kHz off.
        FaultCase{"LowerCaseWordStatus", {"--fault", "lowercase-word"}, kStatusCommand, 5, {}, {kLowerCase}, S3},
        FaultCase{"LowerCaseWordJson", {"--fault", "lowercase-word"}, kJsonStatus, 5, {}, {kLowerCase}, S3},
        FaultCase{"LowerCaseWordEvery", {"--fault", "lowercase-word"}, kEvery, 5, {},
                  {"<time> " + kLowerCase, "<time> " + kLowerCase}, S6},
        FaultCase{"LowerCaseWordJsonEvery", {"--fault", "lowercase-word"}, kJsonEvery, 5,
                  {jsonError(kLowerCase), jsonError(kLowerCase)}, {"<time> " + kLowerCase, "<time> " + kLowerCase},
                  S6},
        FaultCase{"LowerCaseWordWord", {"--fault", "lowercase-word"}, kWord, 5, {}, {kLowerCase}, S3},
        // Stray bytes in front of every reply shift its fields.
        FaultCase{"GarbageStatus", {"--fault", "garbage"}, kStatusCommand, 5, {}, {kGarbage}, S3},
        FaultCase{"GarbageJson", {"--fault", "garbage"}, kJsonStatus, 5, {}, {kGarbage}, S3},
        FaultCase{"GarbageEvery", {"--fault", "garbage"}, kEvery, 5, {},
                  {"<time> " + kGarbage, "<time> " + kGarbageLater}, S6},
        FaultCase{"GarbageJsonEvery", {"--fault", "garbage"}, kJsonEvery, 5,
                  {jsonError(kGarbage), jsonError(kGarbageLater)}, {"<time> " + kGarbage, "<time> " + kGarbageLater},
                  S6},
        FaultCase{"GarbageWord", {"--fault", "garbage"}, kWord, 5, {}, {kGarbage}, S3},
        // The comma cuts the serial field to "SN0", which is still the
        // device's form; the piece behind it is the second item, and the
        // real second item is left on the line for the next query.
        FaultCase{"CommaInStatusStatus", {"--fault", "comma-in-status"}, kStatusCommand, 0,
                  {"R=50255000.000000Hz F=32F0B146SN0        10000000.004566 Hz 32F0B146 hex"}, {}, S1},
        FaultCase{"CommaInStatusJson", {"--fault", "comma-in-status"}, kJsonStatus, 0,
                  {R"({"time":"<time>","reference_hz":50255000,"word":"32F0B146","serial":"SN0",)"
                   R"("frequency_hz":10000000.004565809,"second_item":"0001"})"},
                  {}, S1},
        FaultCase{"CommaInStatusEvery", {"--fault", "comma-in-status"}, kEvery, 0,
                  {"<time> R=50255000.000000Hz F=32F0B146SN0        10000000.004566 Hz 32F0B146 hex",
                   "<time> R=50255000.000000Hz F=32F0B146SN0        10000000.004566 Hz 32F0B146 hex"},
                  {}, S3},
        FaultCase{"CommaInStatusWord", {"--fault", "comma-in-status"}, kWord, 0,
                  {"R=50255000.000000Hz F=12345678SN0         3573688.881816 Hz 12345678 hex"}, {},
                  {"S", "F=12345678SN0", "S", "S"}},
        // Bytes without end are no item at all: error 5 at once.
        FaultCase{"FloodStatus", {"--fault", "flood"}, kStatusCommand, 5, {}, {kFlood}, S1},
        FaultCase{"FloodJson", {"--fault", "flood"}, kJsonStatus, 5, {}, {kFlood}, S1},
        FaultCase{"FloodEvery", {"--fault", "flood"}, kEvery, 5, {}, {kFlood}, S1},
        FaultCase{"FloodWord", {"--fault", "flood"}, kWord, 5, {}, {kFlood}, S1},
        // Slow but whole replies are the device's.
        FaultCase{"DribbleStatus", {"--fault", "dribble=20"}, kStatusCommand, 0, {kStatus}, {}, S1},
        FaultCase{"DribbleJson", {"--fault", "dribble=20"}, kJsonStatus, 0, {kJson}, {}, S1},
        FaultCase{"DribbleEvery", {"--fault", "dribble=20"}, kEvery, 0, {"<time> " + kStatus, "<time> " + kStatus},
                  {}, S2},
        FaultCase{"DribbleWord", {"--fault", "dribble=20"}, kWord, 0, {kWordSet}, {}, {"S", kWordSent, "S"}}),
    CaseName());

// ------------------------------------------------ runs cut short before

// A run that ends (timeout, Ctrl-C) while its reply is on the line leaves
// the rest of it to the next run, which must not take it for its own. The
// next run's exit status and line are the device's; each step is taken
// once (the simulator's log).
TEST_F(EndToEnd, StatusAfterARunCutShortWhileItsReplyCame) {
  writeConfig();
  // 68 characters of reply at 9600 baud: about 70 ms on the line.
  ASSERT_TRUE(startSimulator({"--pace"}));
  std::string program = "'";
  program.append(programPath()).append("'");
  CommandResult result = runCommand(
      {"-c", "for t in 0.01 0.02 0.03 0.04 0.05 0.06 0.02 0.04; do timeout $t " + program +
                 " status >/dev/null 2>&1; " + program + " status; echo \"status $?\"; done"},
      30s, "/bin/bash");
  EXPECT_EQ(result.status, ExitStatus::exited(0));
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = linesOf(result.out);
  ASSERT_EQ(lines.size(), 16u) << result.out;
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    EXPECT_EQ(lines[i], kStatus) << i / 2;
    EXPECT_EQ(lines[i + 1], "status 0") << i / 2;
  }
  for (const std::string& line : simLog()) EXPECT_EQ(line, "S");
}

// A device that answers 300 ms late: the run cut short leaves its whole
// reply to come. Between the tries the device answers what the try before
// left (a reply late by more than the quiet gap cannot be told from the
// one asked for).
TEST_F(EndToEnd, StepAfterARunCutShortBeforeItsReplyCame) {
  writeConfig();
  ASSERT_TRUE(startSimulator({"--delay-ms", "300"}));
  std::string program = "'";
  program.append(programPath()).append("'");
  CommandResult result = runCommand({"-c", "for i in 1 2 3; do timeout 0.1 " + program +
                                               " status >/dev/null 2>&1; " + program +
                                               " step 1; echo \"status $?\"; sleep 0.7; done"},
                                    30s, "/bin/bash");
  EXPECT_EQ(result.status, ExitStatus::exited(0));
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> words = {"32F0B147", "32F0B148", "32F0B149"};
  const std::vector<std::string> lines = linesOf(result.out);
  ASSERT_EQ(lines.size(), 6u) << result.out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_TRUE(lines[2 * i].starts_with("R=50255000.000000Hz F=" + words[i] + "SN000001 ")) << lines[2 * i];
    EXPECT_TRUE(lines[2 * i].ends_with(" " + words[i] + " hex")) << lines[2 * i];
    EXPECT_EQ(lines[2 * i + 1], "status 0") << i;
  }
  // Every step once, in order; nothing but status queries besides.
  std::vector<std::string> changes;
  for (const std::string& line : simLog()) {
    if (line != "S") changes.push_back(line);
  }
  EXPECT_EQ(changes, (std::vector<std::string>{"F=32F0B147SN000001", "F=32F0B148SN000001", "F=32F0B149SN000001"}));
}

// ----------------------------------------------------- --every after a stop

// Milliseconds from the timestamp of `from` to that of `to` (lines that
// start with one).
long millisBetween(const std::string& from, const std::string& to) {
  auto ms = [](const std::string& line) {
    auto field = [&](std::size_t at, std::size_t size) { return std::stol(line.substr(at, size)); };
    return ((field(11, 2) * 60 + field(14, 2)) * 60 + field(17, 2)) * 1000 + field(20, 3);
  };
  const long gap = ms(to) - ms(from);
  return gap < 0 ? gap + 24L * 60 * 60 * 1000 : gap;  // across midnight
}

// Stopped between two queries and continued past a slot: the slots that
// passed are skipped and the first query after the stop is at the next slot
// of the grid, not at once.
TEST_F(EndToEnd, EveryKeepsItsGridAfterAStopBetweenQueries) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  CommandRun run(dir_, {"status", "--every", "0.5", "--count", "3"});
  ASSERT_TRUE(run.waitForOutLines(1));
  std::this_thread::sleep_for(100ms);   // waiting for the slot at 0.5 s
  run.signal(SIGSTOP);
  std::this_thread::sleep_for(1150ms);  // continued at about 1.25 s
  run.signal(SIGCONT);
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.dump();
  const std::vector<std::string> lines = linesOf(run.out());
  ASSERT_EQ(lines.size(), 3u) << run.dump();
  EXPECT_NEAR(static_cast<double>(millisBetween(lines[0], lines[1])), 1500.0, 150.0) << run.dump();
  EXPECT_NEAR(static_cast<double>(millisBetween(lines[0], lines[2])), 2000.0, 150.0) << run.dump();
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "S", "S"}));
}

}  // namespace
}  // namespace e2e
