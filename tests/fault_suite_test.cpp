// Faults on the line, at the port and in the configuration, end to end
// through the simulator. Whatever happens the program ends with a clear
// message or goes on correctly, the device hears no wrong command (its log
// is compared line for line), and the terminal is handed back as found.
//
// Not repeated here: the start-up failures of fatal_errors_test.cpp (no
// configuration file, an empty one, code 26 in item 1, a port that is
// missing, a plain file, /dev/null or locked, a device silent from the first
// command, a hang-up inside the first reply, a short status reply).

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

/// The default simulator's state, and the commands that set it.
constexpr char kStartUpWord[] = "F=32F0B146SN000001";  // 10 MHz at 50255000 Hz
constexpr char kBinaryWord[] = "F=2ABB5362SN000001";   // 2^23 Hz

/// ASCII text as UTF-16 little-endian after its byte-order mark, as
/// Windows PowerShell 5.1's `>` writes a file; `outside` adds one character
/// outside ASCII (a unit of two bytes, low first) at the end.
std::string utf16LittleEndian(std::string_view text, std::string_view outside = {}) {
  std::string bytes = "\xFF\xFE";
  for (const char c : text) {
    bytes += c;
    bytes += '\0';
  }
  return bytes + std::string(outside);
}

struct FaultCase {
  const char* name;
  std::string config;
  std::vector<std::string> simOptions;
  std::string keys;                 ///< typed at once, as soon as the program reads keys
  int exitStatus;                   ///< an error number, or 0 after the "Q" in `keys`
  size_t statusLines;               ///< written before the end
  std::vector<std::string> screen;  ///< texts that stand on the screen at the end
  std::vector<std::string> log;     ///< what the device received, exactly
  friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
};

class Faults : public EndToEnd, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(Faults, EndCleanlyOrGoOnCorrectly) {
  const FaultCase& c = GetParam();
  writeConfig(c.config);
  ASSERT_TRUE(startSimulator(c.simOptions));
  Program& run = startProgram();
  if (!c.keys.empty()) {
    // Keys typed before the program holds the keyboard would be echoed and
    // line-edited by the terminal itself.
    ASSERT_TRUE(run.waitUntil([&] { return run.termiosNow() != run.termiosBefore(); }, 5s,
                              "the program to take the keyboard"));
    run.type(c.keys);
  }
  // The slowest case waits 1.8 s for each of five replies.
  const ExitStatus status = run.waitForExit(20s);
  ASSERT_EQ(status, ExitStatus::exited(c.exitStatus)) << run.dump();

  EXPECT_EQ(run.statusLinesWritten(), c.statusLines) << run.dump();
  for (const std::string& text : c.screen) {
    EXPECT_TRUE(run.screen().contains(text)) << "\"" << visible(text) << "\" missing\n"
                                             << run.dump();
  }
  if (c.exitStatus != 0) {
    // The message stands on its own line, below the last status line.
    const std::string prefix = "Error " + std::to_string(c.exitStatus) + " at pgm-ctr: ";
    const auto row = run.screen().findLastRowStartingWith(prefix);
    ASSERT_TRUE(row) << "no line \"" << prefix << "...\"\n" << run.dump();
    EXPECT_EQ(run.screen().colourAt(*row, 1), 7);
    EXPECT_EQ(run.screen().backgroundAt(*row, 1), 0);
    for (int r = *row + 1; r <= Screen::kRows; ++r) {
      EXPECT_FALSE(run.row(r).ends_with(" hex")) << "a status line after the error\n" << run.dump();
    }
  } else {
    EXPECT_EQ(run.row(run.cursor().row - 1), "Q") << run.dump();
  }
  EXPECT_TRUE(handedBackCleanly(run));
  EXPECT_EQ(simLog(), c.log) << run.dump();
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
}

const std::string kConfig(kDefaultConfig);

INSTANTIATE_TEST_SUITE_P(
    E2e, Faults,
    ::testing::Values(
        // The device falls silent in the middle of a session: the wait for
        // the next character runs out after 2 s.
        FaultCase{"SilentAfterStartUp", kConfig, {"--fault", "silent-after=3"}, "S", 24, 2,
                  {"no answer from the device for 2 seconds"}, {"S", kStartUpWord, "S", "S"}},
        FaultCase{"SilentBeforeTheStatusAfterAStep", kConfig, {"--fault", "silent-after=4"}, "]",
                  24, 2, {"queryStatus"}, {"S", kStartUpWord, "S", "F=32F0B147SN000001", "S"}},
        FaultCase{"SilentBeforeTheFrequencyReply", kConfig, {"--fault", "silent-after=1"}, "", 24,
                  1, {"sendFrequencyCommand"}, {"S", kStartUpWord}},
        // The line hangs up between two commands: the next one fails.
        FaultCase{"HangUpAfterStartUp", kConfig, {"--fault", "hangup-after=3"}, "S", 57, 2,
                  {"queryStatus (COM1 -> /dev/pts/"}, {"S", kStartUpWord, "S"}},
        FaultCase{"HangUpBeforeTheStatusAfterAStep", kConfig, {"--fault", "hangup-after=4"}, "]",
                  57, 2, {}, {"S", kStartUpWord, "S", "F=32F0B147SN000001"}},
        // One item too many after the start-up's "F=": it becomes the status
        // reply's first item, far too short for the word. Nothing more goes
        // out.
        FaultCase{"ExtraItemAfterTheFrequencyReply", kConfig, {"--fault", "extra-item"}, "", 5, 1,
                  {"status reply of 5 characters"}, {"S", kStartUpWord, "S"}},
        // A comma inside the status reply splits it: the first status line
        // shows the serial field cut to "SN0", and the start-up sends that
        // (the word itself is right). The piece behind the comma was the
        // second item, so the real second item answers the "F=", and the
        // "F=" answer becomes the next status reply.
        FaultCase{"CommaInsideTheStatusReply", kConfig, {"--fault", "comma-in-status"}, "", 5, 1,
                  {" R=50255000.000000Hz F=32F0B146SN0        10000000.004566 Hz 32F0B146 hex",
                   "status reply of 2 characters"},
                  {"S", "F=32F0B146SN0", "S"}},
        // Three stray bytes in front of every reply shift the fields: the
        // reference reads as 0, so no frequency can be worked out and no
        // "F=" goes out at all; key N finds no word to send back.
        FaultCase{"GarbageBeforeEveryReply", kConfig, {"--fault", "garbage"}, "]BNAB\rQ", 0, 5,
                  {"Should be in the range of 0Hz to 0.000000Hz", "????????",
                   "Reported word is not 8 hex digits: not sent"},
                  {"S", "S", "S", "S", "S"}},
        // Lower-case word digits count by the character-code rule ("f" is
        // 47), so the word reads as 34F2B146: the start-up still sends the
        // configured 10 MHz, but a step from the misread word would land
        // ~394 kHz away: the step key is refused, and the status asked.
        FaultCase{"LowerCaseWordDigits", kConfig, {"--fault", "lowercase-word"}, "]Q", 0, 3,
                  {"F=32f0b146SN000001        10394150.852954 Hz 34F2B146 hex",
                   "Reported word is not 8 upper-case hex digits: no step sent"},
                  {"S", kStartUpWord, "S", "S"}},
        // 1.8 s before every reply is still inside the 2 s limit.
        FaultCase{"ReplyDelayedJustUnderTheLimit", kConfig, {"--delay-ms", "1800"}, "SQ", 0, 3,
                  {"10000000.004566 Hz 32F0B146 hex"}, {"S", kStartUpWord, "S", "S"}},

        // The configuration file.
        FaultCase{"ConfigOneItemWithoutLineEnd", "COM1", {}, "", 62, 1,
                  {"FE5680A.CFG item 2 missing"}, {"S"}},
        FaultCase{"ConfigFrequencyItemStartsWithCode26", "COM1\r\n\x1a" "8388608\r\n", {}, "",
                  62, 1, {"item 2 starts with code 26"}, {"S"}},
        FaultCase{"ConfigQuotedItems", "\"COM1\"\r\n\"8388608\"\r\n", {}, "Q", 0, 2,
                  {"8388607.998088 Hz 2ABB5362 hex"}, {"S", kBinaryWord, "S"}},
        FaultCase{"ConfigQuotedItemsWithCommas", "\"COM1\",\"8388608 Hz, 2^23\"", {}, "Q", 0, 2,
                  {"2ABB5362 hex"}, {"S", kBinaryWord, "S"}},
        // As Windows editors and shells save the file: the same run.
        FaultCase{"ConfigUtf8WithItsMark", "\xEF\xBB\xBF" "COM1\r\n8388608\r\n", {}, "Q", 0, 2,
                  {"2ABB5362 hex"}, {"S", kBinaryWord, "S"}},
        FaultCase{"ConfigUtf16", utf16LittleEndian("COM1\r\n8388608\r\n"), {}, "Q", 0, 2,
                  {"2ABB5362 hex"}, {"S", kBinaryWord, "S"}},
        // A character outside ASCII in a UTF-16 item is named, and nothing
        // comes of the item: no frequency is sent.
        FaultCase{"ConfigUtf16WithACharacterOutsideAscii",
                  utf16LittleEndian("COM1\r\n8388608 Hz ", std::string_view("\xB5\0", 2)), {}, "", 5, 1,
                  {"(FE5680A.CFG item 2 holds U+00B5, a character outside ASCII)"}, {"S"}},
        FaultCase{"ConfigCrLf", "COM1\r\n8388608\r\n", {}, "Q", 0, 2, {"2ABB5362 hex"},
                  {"S", kBinaryWord, "S"}},
        FaultCase{"ConfigLineFeedsOnly", "COM1\n8388608\n", {}, "Q", 0, 2, {"2ABB5362 hex"},
                  {"S", kBinaryWord, "S"}},
        FaultCase{"ConfigCarriageReturnsOnly", "COM1\r8388608\r", {}, "Q", 0, 2, {"2ABB5362 hex"},
                  {"S", kBinaryWord, "S"}},
        FaultCase{"ConfigWithoutFinalLineEnd", "COM1\r\n8388608", {}, "Q", 0, 2, {"2ABB5362 hex"},
                  {"S", kBinaryWord, "S"}},
        // A blank line is an empty item 2: no frequency, so none is sent
        // (never 0 Hz), and the device keeps the one it has.
        FaultCase{"ConfigBlankLineBeforeTheFrequency", "COM1\r\n\r\n8388608\r\n", {}, "", 5, 1,
                  {"Error 5 at pgm-ctr: startDeviceLink (FE5680A.CFG item 2 \"\" is not a frequency in Hz)"},
                  {"S"}},
        // The unit after the number, with or without a blank, in any case.
        FaultCase{"ConfigFrequencyWithItsUnit", "COM1\r\n10000000Hz\r\n", {}, "Q", 0, 2,
                  {"32F0B146 hex"}, {"S", kStartUpWord, "S"}},
        FaultCase{"ConfigFrequencyWithABlankAndItsUnit", "COM1\r\n10000000 Hz\r\n", {}, "Q", 0, 2,
                  {"32F0B146 hex"}, {"S", kStartUpWord, "S"}},
        FaultCase{"ConfigFrequencyWithAFractionAndTheUnitInSmallLetters",
                  "COM1\r\n10000000.5 hz\r\n", {}, "Q", 0, 2, {"32F0B170 hex"},
                  {"S", "F=32F0B170SN000001", "S"}},
        // A frequency no word can hold is never sent.
        FaultCase{"ConfigFrequencyAboveHalfTheReference", "COM1\r\n30000000\r\n", {}, "Q", 0, 2,
                  {"Should be in the range of 0Hz to 25127499.988299Hz"}, {"S", "S"}},
        FaultCase{"ConfigFrequencyNegative", "COM1\r\n-5\r\n", {}, "Q", 0, 2,
                  {"Should be in the range of 0Hz to"}, {"S", "S"}},
        FaultCase{"ConfigFrequencyHuge", "COM1\r\n1E999\r\n", {}, "Q", 0, 2,
                  {"Should be in the range of 0Hz to"}, {"S", "S"}}),
    CaseName());

class PortFaults : public EndToEnd {};

// Without a COM200 in the directory the name means the machine's port
// /dev/ttyS199, and the message says that this is where COM200 led. No
// machine has that port; the device guard, told so, answers "not found"
// for it itself, and refuses it (failing the test) where it exists.
TEST_F(PortFaults, PortThatFellBackToTheMachinesPortIsNamed) {
  struct stat st {};
  if (::lstat("/dev/ttyS199", &st) == 0) GTEST_SKIP() << "/dev/ttyS199 exists on this machine";
  ASSERT_EQ(::setenv("FE5680A_DEVICE_GUARD_ABSENT", "/dev/ttyS199", 1), 0);
  writeConfig("COM200\r\n10000000\r\n");
  Program& run = startProgram();
  ::unsetenv("FE5680A_DEVICE_GUARD_ABSENT");
  const ExitStatus status = run.waitForExit(10s);
  ASSERT_EQ(status, ExitStatus::exited(68)) << describe(status) << "\n" << run.dump();
  const auto row = run.screen().findLastRowStartingWith("Error ");
  ASSERT_TRUE(row) << run.dump();
  EXPECT_NE(run.screen().textFrom(*row).find("(COM200 -> /dev/ttyS199: No such file or directory)"),
            std::string::npos)
      << run.dump();
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
}

// A second program on the same port is refused before it sends anything,
// and the first one goes on undisturbed.
TEST_F(PortFaults, SecondProgramOnTheSamePortIsRefused) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  Program& first = startProgram();
  ASSERT_TRUE(first.waitForStatusLines(2));

  Program second(dir_);
  ASSERT_EQ(second.waitForExit(10s), ExitStatus::exited(68)) << second.dump();
  EXPECT_TRUE(second.screen().findLastRowStartingWith("Error 68 at pgm-ctr: ")) << second.dump();
  EXPECT_TRUE(second.screen().contains("in use")) << second.dump();
  // Who has it, and what to do.
  const std::string first_ = "process " + std::to_string(first.pid()) + " (fe5680a)";
  EXPECT_TRUE(second.screen().contains("in use by another program: " + first_)) << second.dump();
  EXPECT_TRUE(second.screen().contains("P" + first_.substr(1) + " has the port open: end that program first"))
      << second.dump();
  EXPECT_EQ(second.statusLinesWritten(), 0u);
  EXPECT_EQ(second.termiosAfter(), second.termiosBefore());

  first.type("]Q");
  ASSERT_EQ(first.waitForExit(), ExitStatus::exited(0)) << first.dump();
  EXPECT_TRUE(first.screen().contains("32F0B147 hex")) << first.dump();
  EXPECT_EQ(simLog(),
            (std::vector<std::string>{"S", kStartUpWord, "S", "F=32F0B147SN000001", "S"}));
  EXPECT_EQ(first.termiosAfter(), first.termiosBefore());
}

// A port the program may not open. Root opens anything, so as root the
// program runs as an unprivileged user; the port is the simulator's terminal
// with its permissions taken away.
TEST_F(PortFaults, PortWithoutPermissionIsRefused) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  char terminal[4096] = {};
  const ssize_t length = ::readlink(sim_->linkPath().c_str(), terminal, sizeof terminal - 1);
  ASSERT_GT(length, 0);
  ASSERT_EQ(::chmod(terminal, 0), 0) << terminal;

  ProgramOptions options;
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root without setpriv";
    // The unprivileged user must reach the test directory and the program.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    if (::system(("setpriv --reuid=nobody --regid=nogroup --clear-groups test -x " + programPath())
                     .c_str()) != 0) {
      GTEST_SKIP() << "the user nobody cannot run " << programPath();
    }
    options.path = "/usr/bin/setpriv";
    options.arguments = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", programPath()};
  }
  Program& run = startProgram(options);
  ASSERT_EQ(run.waitForExit(10s), ExitStatus::exited(68)) << run.dump();
  EXPECT_TRUE(run.screen().findLastRowStartingWith("Error 68 at pgm-ctr: ")) << run.dump();
  EXPECT_TRUE(run.screen().contains("Permission denied")) << run.dump();
  EXPECT_TRUE(simLog().empty());
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
}

}  // namespace
}  // namespace e2e
