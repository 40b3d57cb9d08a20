// What a command mode change sends is what its argument says: an EXPR of
// set or ref must make its value, and serial's TEXT is the field whole. A
// refusal sends nothing after the status query (an EXPR, which needs the
// device's value) or nothing at all (a TEXT). The simulator's log shows it.

#include <string>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

struct ValueCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> sent;  ///< what reaches the device
  std::string err;
  int status;
  friend void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.name; }
};

class CommandValues : public EndToEnd, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(CommandValues, SendOnlyWhatTheArgumentSays) {
  const ValueCase& c = GetParam();
  writeConfig();
  ASSERT_TRUE(startSimulator());
  const CommandResult result = runCommand(c.arguments);
  EXPECT_EQ(simLog(), c.sent);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.status, ExitStatus::exited(c.status));
  // A change prints the status after it, a dry run the line, calc the top
  // of the stack; a refusal prints nothing.
  if (c.status != 0) {
    EXPECT_EQ(result.out, "");
  } else if (c.arguments.front() == "calc") {
    EXPECT_EQ(result.out, " 0\n");
  } else if (c.arguments.front() == "--dry-run") {
    EXPECT_EQ(result.out, "F=32F0B146LAB7\n");
  } else {
    EXPECT_TRUE(result.out.starts_with("R=") && result.out.ends_with(" hex\n")) << result.out;
  }
}

const std::string kUnderflow = ": it takes more values than the stack holds\n";
const std::string kNoValue = "EXPR leaves no value: the stack is empty at its end\n";
const std::string kLastX = "LX at 'LX' before any '.' printed a value: it would give 0\n";

INSTANTIATE_TEST_SUITE_P(
    Expressions, CommandValues,
    ::testing::Values(
        // Each of these sent F=00000000 (0 Hz): the top of the stack was the
        // slot below it, or LX's 0.
        ValueCase{"PrintTakesTheValue", {"set", "."}, {"S"}, " 10000000.0045658 \n" + kNoValue, 1},
        ValueCase{"PrintTwice", {"set", "1e7 . ."}, {"S"}, " 10000000 \n 10000000.0045658 \n" + kNoValue, 1},
        ValueCase{"SubtractFromNothing", {"set", "-"}, {"S"}, "stack underflow at '-'" + kUnderflow, 1},
        ValueCase{"LastXBeforeAnyPrint", {"set", "5e6 LX"}, {"S"}, kLastX, 1},
        ValueCase{"Drop", {"set", "DROP"}, {"S"}, kNoValue, 1},
        ValueCase{"SwapWithTheStartValueAlone", {"set", "SWAP"}, {"S"}, "stack underflow at 'SWAP'" + kUnderflow, 1},
        ValueCase{"OverTheStartValue", {"set", "OVER +"}, {"S"}, "stack underflow at 'OVER'" + kUnderflow, 1},
        ValueCase{"DefinitionOnAnEmptyStack", {"set", "DROP SQUARE"}, {"S"},
                  "stack underflow at 'SQUARE'" + kUnderflow, 1},
        ValueCase{"OneOperandWordOnAnEmptyStack", {"set", "DROP ABS 8388608"}, {"S"},
                  "stack underflow at 'ABS'" + kUnderflow, 1},
        ValueCase{"BranchThatDrops", {"set", "0 IF DROP THEN"}, {"S"}, kNoValue, 1},
        ValueCase{"RefSubtract", {"ref", "-"}, {"S"}, "stack underflow at '-'" + kUnderflow, 1},
        ValueCase{"RefPrint", {"ref", "."}, {"S"}, " 50255000 \n" + kNoValue, 1},
        ValueCase{"RefLastX", {"ref", "LX"}, {"S"}, kLastX, 1},
        ValueCase{"DryRunRefusedAlike", {"--dry-run", "set", "-"}, {"S"}, "stack underflow at '-'" + kUnderflow, 1},
        // What makes its own value still goes.
        ValueCase{"DropThenAValue", {"set", "DROP 8388608"}, {"S", "F=2ABB5362SN000001", "S"}, "", 0},
        ValueCase{"LastXAfterAPrint", {"set", "8388608 . LX"}, {"S", "F=2ABB5362SN000001", "S"}, " 8388608 \n", 0},
        ValueCase{"TwoValuesTheTopTaken", {"set", "1 8388608"}, {"S", "F=2ABB5362SN000001", "S"}, "", 0},
        ValueCase{"SubtractTwo", {"set", "8388610 2 -"}, {"S", "F=2ABB5362SN000001", "S"}, "", 0},
        ValueCase{"BranchNotTaken", {"set", "1 IF DROP THEN"}, {"S", "F=32F0B146SN000001", "S"}, "", 0},
        ValueCase{"RefRelative", {"ref", "REF 10 +"}, {"S", "R=50255010.000000", "S"}, "", 0},
        // calc keeps the keys' rules: the slot below and LX's 0 are values.
        ValueCase{"CalcSubtract", {"calc", "-"}, {}, "", 0},
        ValueCase{"CalcLastX", {"calc", "5e6 LX"}, {}, "", 0}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    SerialTexts, CommandValues,
    ::testing::Values(
        ValueCase{"Plain", {"serial", "LAB7"}, {"S", "F=32F0B146LAB7", "S"}, "", 0},
        ValueCase{"EightCharacters", {"serial", "ABCDEFGH"}, {"S", "F=32F0B146ABCDEFGH", "S"}, "", 0},
        ValueCase{"QuotedBlanks", {"serial", "\" LAB 7 \""}, {"S", "F=32F0B146 LAB 7 ", "S"}, "", 0},
        ValueCase{"QuotedThenBlanks", {"serial", "\"LAB\"  "}, {"S", "F=32F0B146LAB", "S"}, "", 0},
        ValueCase{"BlanksBehind", {"serial", "LAB  "}, {"S", "F=32F0B146LAB  ", "S"}, "", 0},
        ValueCase{"QuotedEmptyClears", {"serial", "\"\""}, {"S", "F=32F0B146", "S"}, "", 0},
        ValueCase{"DryRun", {"--dry-run", "serial", "LAB7"}, {"S"}, "", 0},
        // Refused before anything is sent.
        ValueCase{"Comma", {"serial", "LAB,7"}, {}, "TEXT ends at its first comma: ',7' would be dropped\n", 1},
        ValueCase{"TextAfterTheQuote", {"serial", "\"LAB\" 7"}, {},
                  "TEXT ends at its closing quote: ' 7' would be dropped\n", 1},
        ValueCase{"UnclosedQuote", {"serial", "\"LAB7"}, {}, "TEXT opens a double quote that it does not close\n", 1},
        ValueCase{"LoneQuote", {"serial", "\""}, {}, "TEXT opens a double quote that it does not close\n", 1},
        ValueCase{"TooLong", {"serial", "ABCDEFGHIJ"}, {},
                  "TEXT is 10 characters long; the serial field holds 8\n", 1},
        ValueCase{"QuotedTooLong", {"serial", "\"ABCD EFGH\""}, {},
                  "TEXT is 9 characters long; the serial field holds 8\n", 1},
        ValueCase{"AboveAscii", {"serial", "caf\xc3\xa9"}, {},
                  "TEXT holds the byte 0xc3, which is not printable ASCII\n", 1},
        ValueCase{"Escape", {"serial", "A\x1b[2J"}, {}, "TEXT holds the byte 0x1b, which is not printable ASCII\n", 1},
        ValueCase{"Tab", {"serial", "A\tB"}, {}, "TEXT holds the byte 0x09, which is not printable ASCII\n", 1},
        ValueCase{"Delete", {"serial", "A\x7f"}, {}, "TEXT holds the byte 0x7f, which is not printable ASCII\n", 1},
        ValueCase{"BlanksInFront", {"serial", "  LAB"}, {},
                  "the blanks in front of TEXT would be dropped: quote TEXT to keep them\n", 1},
        ValueCase{"OnlyBlanks", {"serial", "   "}, {},
                  "the blanks in front of TEXT would be dropped: quote TEXT to keep them\n", 1},
        ValueCase{"Empty", {"serial", ""}, {}, "TEXT is empty: '\"\"' clears the serial field\n", 1},
        ValueCase{"DryRunEmpty", {"--dry-run", "serial", ""}, {}, "TEXT is empty: '\"\"' clears the serial field\n",
                  1},
        // The reply framing's own refusal, after the status query: a comma
        // or a quote inside would cut the device's status reply.
        ValueCase{"QuotedComma", {"serial", "\"A,B\""}, {"S"},
                  "Serial number must not contain commas, quotes or control characters\n", 1}),
    CaseName());

// A refused TEXT opens nothing: no log, no port.
TEST_F(EndToEnd, RefusedSerialTextOpensNothing) {
  const CommandResult result = runCommand({"--port", dir_.file("nothing"), "--log", "s.log", "serial", "LAB,7"});
  EXPECT_EQ(result.status, ExitStatus::exited(1));
  EXPECT_EQ(result.err, "TEXT ends at its first comma: ',7' would be dropped\n");
  EXPECT_FALSE(dir_.exists("s.log"));
}

}  // namespace
}  // namespace e2e
