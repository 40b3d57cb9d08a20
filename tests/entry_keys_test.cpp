// The keys that take a typed line: F, R, M and N, and key E. Each prompt
// stands at its own columns; what the line gives goes to the device, and a
// status line follows.

#include "tests/harness.h"

namespace e2e {
namespace {

const std::string kOutputPrompt = std::string(22, ' ') + "Decimal Output Frequency";
const std::string kReferencePrompt = std::string(22, ' ') + "Decimal Reference Frequency";
const std::string kSerialPrompt = std::string(13, ' ') + "The Serial Number";
const std::string kMultiplierPrompt = std::string(39, ' ') + "Inc/Dec Multiplyer";

/// The row key M shows its value on: the echo, 56 blanks, the value's text.
std::string multiplierRow(std::string_view value) {
  return std::string("M").append(56, ' ').append(value);
}

/// A row as the screen gives it back: trailing blanks are not kept.
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class EntryKeys : public EndToEnd {
 protected:
  /// Types the key, then waits until the cursor stands at `column` on a row
  /// holding `prompt`: where the typed line will go.
  bool open(std::string_view key, const std::string& prompt, int column) {
    program_->type(key);
    return program_->waitUntil(
        [&] {
          const Position at = program_->cursor();
          return at.column == column && program_->row(at.row).find(prompt) != std::string::npos;
        },
        5s, "the prompt \"" + prompt + "\" with the cursor in column " + std::to_string(column));
  }

  /// Types a line and Enter, then waits for the status line that ends the
  /// command.
  bool enter(std::string_view line) { return typeAndWaitForStatus(std::string(line) + "\r"); }

  bool press(std::string_view key) { return typeAndWaitForStatus(key); }

  /// The status line that closed the last command.
  std::string lastStatusLine() const { return program_->row(program_->cursor().row - 1); }
};

/// A status line of the default device holding `word`, from column 2.
::testing::AssertionResult reportsWord(const std::string& line, const std::string& word,
                                       const std::string& serial = "SN000001") {
  if (line.substr(1).starts_with(" R=50255000.000000Hz F=" + word + serial) &&
      line.ends_with(" " + word + " hex")) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no status line with the word " << word << ": \"" << line
                                       << "\"";
}

// ------------------------------------------------------------------ key F

struct FrequencyCase {
  const char* name;
  std::string line;
  std::string word;  ///< the word sent
  friend void PrintTo(const FrequencyCase& c, std::ostream* out) { *out << c.name; }
};

class FrequencyEntry : public EntryKeys, public ::testing::WithParamInterface<FrequencyCase> {};

// The line is read with the output frequency on the stack; its result goes
// out as a word at the reported reference.
TEST_P(FrequencyEntry, SendsTheWordOfTheResult) {
  const FrequencyCase& c = GetParam();
  ASSERT_TRUE(startUp());
  const int row = program_->cursor().row;
  ASSERT_TRUE(open("F", kOutputPrompt, 49));
  ASSERT_TRUE(enter(c.line));
  EXPECT_EQ(commandsSinceStartUp(), (std::vector<std::string>{"F=" + c.word + "SN000001", "S"}));
  EXPECT_EQ(program_->row(row), trimmed("F" + kOutputPrompt + " " + c.line)) << program_->dump();
  EXPECT_TRUE(reportsWord(program_->row(row + 1), c.word)) << program_->dump();
}

INSTANTIATE_TEST_SUITE_P(
    E2e, FrequencyEntry,
    ::testing::Values(
        // The reported word again: its frequency survives the trip through
        // 15-digit text.
        FrequencyCase{"EmptyLine", "", "32F0B146"},
        // 10000000.0045658 + 4 Hz is word 854635163.85.
        FrequencyCase{"RelativeToTheOutput", "4 +", "32F0B29C"},
        FrequencyCase{"NewValue", "8388608", "2ABB5362"},
        // 1024 Hz is word 87514.61.
        FrequencyCase{"Expression", "2 10 ^", "000155DB"}),
    CaseName());

// After "STACK EMPTY" a fresh line is read on the next row, the output
// frequency again below it.
TEST_F(EntryKeys, FrequencyEntryRestartsAfterStackEmpty) {
  ASSERT_TRUE(startUp());
  const int row = program_->cursor().row;
  ASSERT_TRUE(open("F", kOutputPrompt, 49));
  program_->type("DROP DROP\r");
  ASSERT_TRUE(program_->waitUntil(
      [&] { return program_->cursor() == Position{row + 2, 1}; }, 5s, "a fresh input line"));
  EXPECT_EQ(program_->row(row + 1), "STACK EMPTY") << program_->dump();
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{});
  ASSERT_TRUE(enter("5"));
  EXPECT_EQ(program_->row(row + 2), "5") << program_->dump();
  // 5 Hz is word 427.32.
  EXPECT_EQ(commandsSinceStartUp(), (std::vector<std::string>{"F=000001ABSN000001", "S"}));
  EXPECT_TRUE(reportsWord(program_->row(row + 3), "000001AB")) << program_->dump();
}

// ------------------------------------------------------------------ key R

struct ReferenceCase {
  const char* name;
  std::string line;
  std::string sent;  ///< the text after "R="; empty: refused
  friend void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.name; }
};

class ReferenceEntry : public EntryKeys, public ::testing::WithParamInterface<ReferenceCase> {
 protected:
  static constexpr const char* kDeviceReference = "50255050.000000";
};

// Inside 50255000 to 50255100 Hz the reference goes out rounded to the
// micro-hertz; outside, a message line and the device is left alone. Either
// way the status line then shows the reference the device holds.
TEST_P(ReferenceEntry, SendsAReferenceInsideTheWindowOnly) {
  const ReferenceCase& c = GetParam();
  ASSERT_TRUE(startUp({"--reference", "50255050"}));
  const int row = program_->cursor().row;
  ASSERT_TRUE(open("R", kReferencePrompt, 5));
  ASSERT_TRUE(enter(c.line));

  // The typed line stands in the blanks before the prompt's words.
  std::string promptRow = "R" + kReferencePrompt;
  promptRow.replace(4, c.line.size(), c.line);
  EXPECT_EQ(program_->row(row), promptRow) << program_->dump();

  int statusRow = row + 1;
  if (c.sent.empty()) {
    EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{"S"});
    EXPECT_EQ(program_->row(row + 1), "Should be in the range of 50255000Hz to 50255100Hz")
        << program_->dump();
    ++statusRow;
  } else {
    EXPECT_EQ(commandsSinceStartUp(), (std::vector<std::string>{"R=" + c.sent, "S"}));
  }
  const std::string reference = c.sent.empty() ? kDeviceReference : c.sent;
  EXPECT_TRUE(program_->row(statusRow).starts_with("  R=" + reference + "Hz F="))
      << program_->dump();
  EXPECT_EQ(program_->cursor(), (Position{statusRow + 1, 1}));
}

INSTANTIATE_TEST_SUITE_P(
    E2e, ReferenceEntry,
    ::testing::Values(ReferenceCase{"LowerBound", "50255000", "50255000.000000"},
                      ReferenceCase{"UpperBound", "50255100", "50255100.000000"},
                      ReferenceCase{"JustBelowTheWindow", "50254999.99", ""},
                      ReferenceCase{"JustAboveTheWindow", "50255100.01", ""},
                      // The window is checked before the rounding.
                      ReferenceCase{"RoundsUpToTheUpperBound", "50255099.9999997", "50255100.000000"},
                      ReferenceCase{"WouldRoundUpToTheLowerBound", "50254999.9999997", ""},
                      ReferenceCase{"MoreThanSixDecimals", "50255000.1234565", "50255000.123457"},
                      ReferenceCase{"RelativeToTheReference", "REF 1 +", "50255051.000000"}),
    CaseName());

// ------------------------------------------------------------------ key E

TEST_F(EntryKeys, EepromKeySendsOnlyEAndPrintsOnlyTheStatusLine) {
  ASSERT_TRUE(startUp());
  const int row = program_->cursor().row;
  ASSERT_TRUE(press("e"));
  EXPECT_EQ(commandsSinceStartUp(), (std::vector<std::string>{"E", "S"}));
  EXPECT_EQ(program_->row(row),
            "E R=50255000.000000Hz F=32F0B146SN000001        10000000.004566 Hz 32F0B146 hex")
      << program_->dump();
  EXPECT_EQ(program_->cursor(), (Position{row + 1, 1}));
}

// ------------------------------------------------------------------ key N

struct SerialCase {
  const char* name;
  std::string line;
  std::vector<std::string> commands;  ///< what the device hears
  bool refused = false;
  friend void PrintTo(const SerialCase& c, std::ostream* out) { *out << c.name; }
};

class SerialEntry : public EntryKeys, public ::testing::WithParamInterface<SerialCase> {};

// The line's first item goes out behind the word digits the device reported;
// a text that would break the reply apart is refused with a message.
TEST_P(SerialEntry, SendsTheFirstItemBehindTheReportedWord) {
  const SerialCase& c = GetParam();
  ASSERT_TRUE(startUp());
  const int row = program_->cursor().row;
  ASSERT_TRUE(open("N", kSerialPrompt, 33));
  ASSERT_TRUE(enter(c.line));
  EXPECT_EQ(commandsSinceStartUp(), c.commands);
  EXPECT_EQ(program_->row(row), trimmed("N" + kSerialPrompt + " " + c.line)) << program_->dump();
  int statusRow = row + 1;
  if (c.refused) {
    EXPECT_EQ(program_->row(row + 1),
              "Serial number must not contain commas, quotes or control characters")
        << program_->dump();
    ++statusRow;
  }
  EXPECT_TRUE(statusLineAt(program_->screen(), statusRow));
  EXPECT_EQ(program_->cursor(), (Position{statusRow + 1, 1}));
}

INSTANTIATE_TEST_SUITE_P(
    E2e, SerialEntry,
    ::testing::Values(SerialCase{"EmptyLine", "", {"F=32F0B146", "S"}},
                      SerialCase{"CommaEndsTheItem", "1234,5678", {"F=32F0B1461234", "S"}},
                      SerialCase{"QuotedText", "\"AB CD\"", {"F=32F0B146AB CD", "S"}},
                      SerialCase{"LongerThanTheField", "123456789012",
                                 {"F=32F0B146123456789012", "S"}},
                      SerialCase{"CommaInsideQuotes", "\"12,34\"", {"S"}, true},
                      SerialCase{"DoubleQuoteInside", "AB\"CD", {"S"}, true}),
    CaseName());

// The device keeps what key N sent, and the next frequency command carries
// what it then reports.
TEST_F(EntryKeys, SerialNumberReachesTheNextFrequencyCommand) {
  ASSERT_TRUE(startUp());
  ASSERT_TRUE(open("N", kSerialPrompt, 33));
  ASSERT_TRUE(enter("1234,5678"));
  EXPECT_TRUE(reportsWord(lastStatusLine(), "32F0B146", "1234    ")) << program_->dump();
  ASSERT_TRUE(press("]"));
  EXPECT_EQ(commandsSinceStartUp(),
            (std::vector<std::string>{"F=32F0B1461234", "S", "F=32F0B1471234    ", "S"}));
}

// ------------------------------------------------------------------ key M

struct MultiplierCase {
  const char* name;
  std::string multiplier;
  std::string key;
  std::string word;  ///< sent from the reported 32F0B146
  friend void PrintTo(const MultiplierCase& c, std::ostream* out) { *out << c.name; }
};

class Multiplier : public EntryKeys, public ::testing::WithParamInterface<MultiplierCase> {};

// Key M itself only queries the status; the step keys then move the word by
// their size times the multiplier, rounded.
TEST_P(Multiplier, ScalesTheSteps) {
  const MultiplierCase& c = GetParam();
  ASSERT_TRUE(startUp());
  ASSERT_TRUE(open("M", kMultiplierPrompt, 59));
  ASSERT_TRUE(enter(c.multiplier));
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{"S"});
  ASSERT_TRUE(press(c.key));
  EXPECT_EQ(commandsSinceStartUp(),
            (std::vector<std::string>{"S", "F=" + c.word + "SN000001", "S"}));
  EXPECT_TRUE(reportsWord(lastStatusLine(), c.word)) << program_->dump();
}

INSTANTIATE_TEST_SUITE_P(E2e, Multiplier,
                         ::testing::Values(MultiplierCase{"TenTimesOne", "10", "]", "32F0B150"},
                                           MultiplierCase{"TenTimes4096", "10", "+", "32F15146"},
                                           MultiplierCase{"MinusOneTurnsUpDown", "-1", "+", "32F0A146"},
                                           MultiplierCase{"MinusOneTurnsDownUp", "-1", "[", "32F0B147"},
                                           MultiplierCase{"ZeroResendsTheWord", "0", "]", "32F0B146"},
                                           MultiplierCase{"ZeroResendsOnDownToo", "0", "_", "32F0B146"},
                                           // 16 x 0.3 = 4.8 rounds to 5; 1 x 0.3 to 0.
                                           MultiplierCase{"FractionRoundsUp", "0.3", "}", "32F0B14B"},
                                           MultiplierCase{"FractionRoundsAway", "0.3", "]", "32F0B146"}),
                         CaseName());

// Key M shows the multiplier it starts from, and Enter alone keeps it.
TEST_F(EntryKeys, MultiplierShowsTheValueItHolds) {
  ASSERT_TRUE(startUp());
  int row = program_->cursor().row;
  ASSERT_TRUE(open("M", kMultiplierPrompt, 59));
  EXPECT_EQ(program_->row(row), multiplierRow(" 1")) << program_->dump();
  ASSERT_TRUE(enter("0.3"));

  row = program_->cursor().row;
  ASSERT_TRUE(open("M", kMultiplierPrompt, 59));
  EXPECT_EQ(program_->row(row), multiplierRow(" .3")) << program_->dump();
  ASSERT_TRUE(enter(""));
  ASSERT_TRUE(press("}"));
  EXPECT_EQ(commandsSinceStartUp(), (std::vector<std::string>{"S", "S", "F=32F0B14BSN000001", "S"}));
}

// ------------------------------------------------------------ the prompts

struct PromptCase {
  const char* name;
  std::string key;
  std::vector<std::string> rows;  ///< from the echo's row on, input row last
  int column;                     ///< where the typed line goes
  friend void PrintTo(const PromptCase& c, std::ostream* out) { *out << c.name; }
};

class Prompts : public EntryKeys, public ::testing::WithParamInterface<PromptCase> {};

// Each prompt follows its key's echo from column 2, and what is typed is
// echoed from the prompt's input column.
TEST_P(Prompts, StandAtTheirColumns) {
  const PromptCase& c = GetParam();
  ASSERT_TRUE(startUp());
  const int row = program_->cursor().row;
  ASSERT_TRUE(open(c.key, c.rows.back(), c.column));
  const int inputRow = row + static_cast<int>(c.rows.size()) - 1;
  for (size_t i = 0; i < c.rows.size(); ++i) {
    EXPECT_EQ(program_->row(row + static_cast<int>(i)), c.rows[i]) << program_->dump();
  }
  EXPECT_EQ(program_->cursor(), (Position{inputRow, c.column}));

  program_->type("12");
  ASSERT_TRUE(program_->waitUntil([&] { return program_->cursor().column == c.column + 2; }, 5s,
                                  "the echo of the typed digits"));
  const std::string typed = program_->rowFull(inputRow).substr(static_cast<size_t>(c.column - 1), 2);
  EXPECT_EQ(typed, "12") << program_->dump();
  ASSERT_TRUE(enter(""));
}

INSTANTIATE_TEST_SUITE_P(
    E2e, Prompts,
    ::testing::Values(PromptCase{"OutputFrequency", "F", {"F" + kOutputPrompt}, 49},
                      PromptCase{"ReferenceFrequency", "R", {"R" + kReferencePrompt}, 5},
                      PromptCase{"SerialNumber", "N", {"N" + kSerialPrompt}, 33},
                      PromptCase{"Multiplier", "M",
                                 {multiplierRow(" 1"), kMultiplierPrompt}, 59}),
    CaseName());

// --------------------------------------------------- Ctrl-C gives it up

struct AbandonCase {
  const char* name;
  std::string key;
  std::string prompt;
  int column;
  std::string typed;  ///< before Ctrl-C; Enter would send it
  friend void PrintTo(const AbandonCase& c, std::ostream* out) { *out << c.name; }
};

class CtrlCInAnEntry : public EntryKeys, public ::testing::WithParamInterface<AbandonCase> {};

// Ctrl-C while the line is typed ends the entry: the line ends, a message
// line says that nothing was sent, the status line follows, and the device
// hears the status query alone. The program goes on, and what the typed
// text would have set is unchanged (key M: the next step is one word).
TEST_P(CtrlCInAnEntry, AbandonsItAndSendsNothing) {
  const AbandonCase& c = GetParam();
  ASSERT_TRUE(startUp());
  ASSERT_TRUE(open(c.key, c.prompt, c.column));
  const int inputRow = program_->cursor().row;
  program_->type(c.typed);
  ASSERT_TRUE(press("\x03"));
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{"S"}) << program_->dump();
  // The typed text stays where it was typed.
  EXPECT_EQ(program_->rowFull(inputRow).substr(static_cast<size_t>(c.column - 1), c.typed.size()),
            c.typed)
      << program_->dump();
  EXPECT_EQ(program_->row(inputRow + 1), "Entry abandoned: nothing sent") << program_->dump();
  EXPECT_TRUE(reportsWord(program_->row(inputRow + 2), "32F0B146"));
  EXPECT_EQ(program_->cursor(), (Position{inputRow + 3, 1}));
  ASSERT_TRUE(press("]"));
  EXPECT_EQ(commandsSinceStartUp(), (std::vector<std::string>{"S", "F=32F0B147SN000001", "S"}));
}

INSTANTIATE_TEST_SUITE_P(
    E2e, CtrlCInAnEntry,
    ::testing::Values(AbandonCase{"OutputFrequency", "F", kOutputPrompt, 49, "8388608"},
                      AbandonCase{"ReferenceFrequency", "R", kReferencePrompt, 5, "50255050"},
                      AbandonCase{"SerialNumber", "N", kSerialPrompt, 33, "LOST"},
                      AbandonCase{"SerialNumberEmpty", "N", kSerialPrompt, 33, ""},
                      AbandonCase{"Multiplier", "M", kMultiplierPrompt, 59, "4096"}),
    CaseName());

// A line that failed gives a fresh line of the same entry: Ctrl-C there
// abandons the entry too.
TEST_F(EntryKeys, CtrlCAfterAFailedLineAbandonsTheEntry) {
  ASSERT_TRUE(startUp());
  ASSERT_TRUE(open("F", kOutputPrompt, 49));
  program_->type("DROP DROP\r");
  ASSERT_TRUE(program_->waitForText("STACK EMPTY"));
  program_->type("5");
  ASSERT_TRUE(press("\x03"));
  EXPECT_TRUE(program_->screen().contains("Entry abandoned: nothing sent")) << program_->dump();
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{"S"});
}

// ------------------------------------------------------------------- BYE

struct ByeCase {
  const char* name;
  std::string key;
  std::string prompt;
  int column;
  friend void PrintTo(const ByeCase& c, std::ostream* out) { *out << c.name; }
};

class ByeInAnEntry : public EntryKeys, public ::testing::WithParamInterface<ByeCase> {};

TEST_P(ByeInAnEntry, EndsTheProgramAtOnce) {
  const ByeCase& c = GetParam();
  ASSERT_TRUE(startUp());
  ASSERT_TRUE(open(c.key, c.prompt, c.column));
  program_->type("BYE\r");
  EXPECT_EQ(program_->waitForExit(), ExitStatus::exited(0)) << program_->dump();
  EXPECT_EQ(program_->termiosAfter(), program_->termiosBefore());
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{});
  EXPECT_EQ(program_->statusLinesWritten(), 2u) << program_->dump();
}

INSTANTIATE_TEST_SUITE_P(E2e, ByeInAnEntry,
                         ::testing::Values(ByeCase{"OutputFrequency", "F", kOutputPrompt, 49},
                                           ByeCase{"ReferenceFrequency", "R", kReferencePrompt, 5},
                                           ByeCase{"Multiplier", "M", kMultiplierPrompt, 59}),
                         CaseName());

}  // namespace
}  // namespace e2e
