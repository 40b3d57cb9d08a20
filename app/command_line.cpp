#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "app/version.h"
#include "link/screen_text.h"
#include "numentry/number_text.h"
#include "platform/system_names.h"

namespace app {
namespace {

// Quoted the way the reason lines show what was typed; bytes outside
// printable ASCII as "?", so that an argument cannot drive the terminal.
std::string quoted(std::string_view text) {
  std::string out = "'";
  out += devicelink::screenSafe(text);
  out += '\'';
  return out;
}

bool allDigits(std::string_view text) {
  // Empty text counts as no digits, which is how a lone sign fails in wholeNumber() and an empty
  // value fails for --count.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The digits are checked without their sign first, so "", "-" and "+-5" give nullopt before
// from_chars() sees them, and text.front() below has a character to read. "-10" is then converted
// with its sign, "+10" as "10". 9223372036854775808 is one past the 64-bit range and gives nullopt
// as well.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (!allDigits(digits)) return std::nullopt;
  // from_chars takes "-" but not "+".
  std::string_view number = text.front() == '+' ? digits : text;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

// Blanks and tabs around a number, as a shell hands on what another program
// printed ("$(fe5680a calc 1)" is " 1").
std::string_view withoutBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  // Blanks alone give an empty view, which wholeNumber() then refuses. Past this point the search
  // from the end must find a character too.
  if (first == std::string_view::npos) return {};
  // For " -10 " the first character kept is at 1 and the last at 3, so the length is 3 - 1 + 1 =
  // 3.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Exactly 8 hexadecimal digits, either case: a tuning word as the status
// shows it. Any value; the range is the operation's to refuse.
std::optional<std::uint32_t> wordDigits(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    // Each digit moves the value up by 4 bits: "32F0B146" goes through 0x3, 0x32, 0x32F and so on.
    // The length test above limits this to 8 digits, which fill the 32 bits exactly, so nothing is
    // shifted out.
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// "2", "0.5", ".25", "10.": digits with at most one point, no sign, no
// exponent, so that the interval reads the same in every locale and shell.
std::optional<double> decimalSeconds(std::string_view text) {
  // Without a point, find() gives npos and the whole text becomes the part before it.
  std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // One part may be empty, as in "10." and ".25", but not both, which refuses "." and empty text.
  // A second point lands in the fraction and fails the digit test, as in "1.2.3".
  if ((!whole.empty() && !allDigits(whole)) || (!fraction.empty() && !allDigits(fraction)) ||
      (whole.empty() && fraction.empty())) {
    return std::nullopt;
  }
  double value = 0;
  // from_chars() reads "." as the point whatever the locale. The text is known to be digits and at
  // most one point by now, so what can still fail is a value outside the range of a double.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Longer waits than this would overflow the clock arithmetic; nobody polls
// a frequency standard once in thirty years.
constexpr double kLongestInterval = 1e9;

/// What an option's handler works on: the command line so far, the option's
/// name as given and its value (empty for an option without one).
struct OptionUse {
  CommandLine& line;
  std::string_view name;
  const std::string& value;
  bool& stop;  ///< set: parsing ends here (--help, --version)

  std::optional<UsageError> givenTwice() const {
    return UsageError{"option " + quoted(name) + " given twice"};
  }
};

// A reference, so that a row without its handler does not compile.
using OptionHandler = std::optional<UsageError> (&)(OptionUse&);

/// One option: its spelling, what follows it, what it does and its usage.
/// The parser, `isOptionWord`, `optionSpellings` and the usage read these
/// rows.
struct OptionRow {
  std::string_view name;
  std::string_view shortName;  ///< the short form every GNU program knows, or ""
  std::string_view valueName;  ///< as the usage names the value; "": it takes none
  OptionHandler take;
  /// Its text in the usage's option list, beside its names; '\n' ends a
  /// line, and kChangeCommands stands for the words of the commands that
  /// change the device.
  std::string_view usage;

  bool takesValue() const { return !valueName.empty(); }
};

constexpr std::string_view kChangeCommands = "{change commands}";
// What this system calls a serial port and the manual (platform/system_names.h).
constexpr std::string_view kPortExample = "{port example}";
constexpr std::string_view kManual = "{manual}";

/// `text` with each `placeholder` in it replaced by `value`.
std::string replaced(std::string text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

// --port, --config, --log: a file name, once.
template <std::optional<std::string> CommandLine::*Slot>
std::optional<UsageError> takePath(OptionUse& use) {
  std::optional<std::string>& slot = use.line.*Slot;
  if (slot) return use.givenTwice();
  if (use.value.empty()) {
    return UsageError{"option " + quoted(use.name) + " needs a file name, not an empty word"};
  }
  slot = use.value;
  return std::nullopt;
}

// --json, --dry-run, --keep-frequency: a switch, once.
template <bool CommandLine::*Flag>
std::optional<UsageError> takeFlag(OptionUse& use) {
  if (use.line.*Flag) return use.givenTwice();
  use.line.*Flag = true;
  return std::nullopt;
}

std::optional<UsageError> takeEvery(OptionUse& use) {
  if (use.line.everySeconds) return use.givenTwice();
  std::optional<double> seconds = decimalSeconds(use.value);
  if (!seconds || *seconds <= 0 || *seconds > kLongestInterval) {
    return UsageError{"--every needs a number of seconds above 0, such as 2 or 0.5, not " +
                      quoted(use.value)};
  }
  use.line.everySeconds = seconds;
  return std::nullopt;
}

std::optional<UsageError> takeCount(OptionUse& use) {
  if (use.line.count) return use.givenTwice();
  std::optional<std::int64_t> count = allDigits(use.value) ? wholeNumber(use.value) : std::nullopt;
  if (!count || *count < 1) {
    return UsageError{"--count needs a whole number from 1 up, not " + quoted(use.value)};
  }
  use.line.count = count;
  return std::nullopt;
}

// --help and --version end the parsing where they stand.
template <CommandLine::Action Action>
std::optional<UsageError> takeAction(OptionUse& use) {
  use.line.action = Action;
  use.stop = true;
  return std::nullopt;
}

constexpr OptionRow kOptions[] = {
    {"--port", "", "PATH", takePath<&CommandLine::portPath>,
     "open PATH as the port (e.g. {port example}) instead of the\n"
     "one FE5680A.CFG names; command mode then needs no\n"
     "FE5680A.CFG"},
    {"--config", "", "FILE", takePath<&CommandLine::configFile>, "read FILE instead of ./FE5680A.CFG"},
    {"--log", "", "FILE", takePath<&CommandLine::logFile>,
     "append every line sent and every reply item received"},
    {"--json", "", "", takeFlag<&CommandLine::json>, "print the status as one JSON object, its query's time first"},
    {"--dry-run", "", "", takeFlag<&CommandLine::dryRun>,
     "with {change commands}: ask the status, print the lines the change would send, and send nothing else"},
    {"--every", "", "SECONDS", takeEvery,
     "with status: repeat every SECONDS, each line timestamped;\n"
     "a query without the device's status writes its error and\n"
     "the run goes on, to end with status 5"},
    {"--count", "", "N", takeCount, "with --every: stop after N lines"},
    {"--keep-frequency", "", "", takeFlag<&CommandLine::keepFrequency>,
     "without a command: start without sending the start-up\n"
     "frequency of FE5680A.CFG (the device keeps its own)"},
    {"--help", "-h", "", takeAction<CommandLine::Action::Help>, "print this text"},
    {"--version", "-V", "", takeAction<CommandLine::Action::Version>, "print the program's version"},
};

// Each row has a long name and its usage lines (and its handler: see
// OptionHandler); a short form is "-" and one character.
constexpr bool everyOptionRowIsWhole() {
  for (const OptionRow& row : kOptions) {
    if (!row.name.starts_with("--") || row.usage.empty()) return false;
    if (!row.shortName.empty() && (row.shortName.size() != 2 || row.shortName[0] != '-')) return false;
  }
  return true;
}
static_assert(everyOptionRowIsWhole());

// The state of one parse. line fills up word by word; it is ready for the caller once finish() has
// returned no error, or once option() has set stop for --help or --version.
struct Parser {
  CommandLine line;
  bool optionsEnded = false;
  bool haveCommandWord = false;
  bool argumentPending = false;  // the command word needs its argument next
  bool haveArgument = false;

  // rest holds the words after this one. used becomes 1 when the value was taken from there, and
  // stop becomes true when parsing ends here; otherwise both are left alone, so the caller must
  // pass them in as 0 and false.
  std::optional<UsageError> option(std::string_view word, std::span<const std::string> rest,
                                   std::size_t& used, bool& stop);
  std::optional<UsageError> positional(std::string_view word);
  std::optional<UsageError> finish();
};

const OptionRow* optionRow(std::string_view name) {
  for (const OptionRow& row : kOptions) {
    if (row.name == name || (!row.shortName.empty() && row.shortName == name)) return &row;
  }
  return nullptr;
}

// One option word, with its value attached ("--name=value") or in `rest`;
// `used` counts the words of `rest` it took.
std::optional<UsageError> Parser::option(std::string_view word, std::span<const std::string> rest,
                                         std::size_t& used, bool& stop) {
  std::string_view name = word;
  std::optional<std::string_view> attached;  // --name=value
  if (std::size_t equals = word.find('='); equals != std::string_view::npos) {
    name = word.substr(0, equals);
    attached = word.substr(equals + 1);
  }
  const OptionRow* row = optionRow(name);
  if (row == nullptr) return UsageError{"unknown option " + quoted(name)};
  if (!row->takesValue() && attached) return UsageError{"option " + quoted(name) + " takes no value"};

  std::string value;
  if (row->takesValue()) {
    if (attached) {
      value = std::string(*attached);
    } else if (!rest.empty()) {
      value = rest.front();
      used = 1;
    } else {
      return UsageError{"option " + quoted(name) + " needs a value"};
    }
  }
  OptionUse use{line, name, value, stop};
  return row->take(use);
}

// Words that read as options wherever they stand. As a command's argument
// they mean the argument was forgotten: `set --json` must not run "--json"
// as an expression, nor `serial --help` write "--help" into the device.
bool isOptionWord(std::string_view word) { return word == "--" || optionRow(word) != nullptr; }

// The argument is the next word, whatever it looks like.
bool takesNextWord(Argument argument) { return argument != Argument::None && argument != Argument::OptionalFile; }

// The argument stands for a typed line, which holds no more than
// kMaxTypedLine characters.
bool isTypedLine(Argument argument) {
  return argument == Argument::Expression || argument == Argument::Text || argument == Argument::Hertz;
}

std::optional<UsageError> Parser::positional(std::string_view word) {
  const CommandRow& command = commandRow(line.command);
  if (argumentPending) {
    if (isOptionWord(word)) {
      std::string reason = quoted(command.word);
      reason += " needs its argument ";
      reason += command.argumentName;
      reason += " right after it, not the option ";
      reason += quoted(word);
      return UsageError{reason};
    }
    line.argument = std::string(word);
    argumentPending = false;
    haveArgument = true;
    return std::nullopt;
  }
  if (haveCommandWord && !haveArgument && command.argument == Argument::OptionalFile) {
    line.argument = std::string(word);
    haveArgument = true;
    return std::nullopt;
  }
  if (haveCommandWord) return UsageError{"unexpected argument " + quoted(word)};
  if (word.empty()) return UsageError{"the command word is empty"};
  for (const CommandRow& row : kCommandRows) {
    if (row.word == word) {
      line.command = row.command;
      haveCommandWord = true;
      argumentPending = takesNextWord(row.argument);
      return std::nullopt;
    }
  }
  return UsageError{"unknown command " + quoted(word)};
}

// "status, set, ...": the words of the commands that `select` picks, in
// the usage's order; `lastSeparator` before the last of them.
std::string commandWords(bool (*select)(const CommandRow&), std::string_view lastSeparator = ", ") {
  std::vector<std::string_view> words;
  for (const CommandRow& row : kCommandRows) {
    if (select(row)) words.push_back(row.word);
  }
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? lastSeparator : ", ";
    text += words[i];
  }
  return text;
}

bool printsStatus(const CommandRow& row) { return row.prints == Output::StatusLine; }
bool changesDevice(const CommandRow& row) { return row.changesDevice; }

// The argument read into its field of `line`: the refusal, or nullopt.
std::optional<UsageError> readArgument(const CommandRow& command, CommandLine& line) {
  const std::string word(command.word);
  switch (command.argument) {
    case Argument::WholeNumber: {
      std::optional<std::int64_t> steps = wholeNumber(withoutBlanks(line.argument));
      if (!steps) return UsageError{"'" + word + "' needs a whole number, such as 10 or -1, not " + quoted(line.argument)};
      line.steps = *steps;
      break;
    }
    case Argument::TuningWord: {
      std::optional<std::uint32_t> digits = wordDigits(line.argument);
      if (!digits) {
        return UsageError{"'" + word + "' needs exactly 8 hexadecimal digits, such as 32F0B146, not " +
                          quoted(line.argument)};
      }
      line.word = *digits;
      break;
    }
    case Argument::Hertz: {
      const std::string_view text = withoutBlanks(line.argument);
      if (!numentry::isNumberText(text)) {
        return UsageError{"'" + word + "' needs the measured frequency in Hz as a number, such as 10000000.0123, not " +
                          quoted(line.argument)};
      }
      line.measuredHz = numentry::NumberValue(text);
      break;
    }
    case Argument::None:
    case Argument::Expression:
    case Argument::Text:
    case Argument::File:
    case Argument::OptionalFile:
      break;
  }
  return std::nullopt;
}

std::optional<UsageError> Parser::finish() {
  const CommandRow& command = commandRow(line.command);
  const std::string word(command.word);
  if (argumentPending) return UsageError{"'" + word + "' needs its argument " + std::string(command.argumentName)};
  if (auto error = readArgument(command, line)) return error;
  if ((command.argument == Argument::File || command.argument == Argument::OptionalFile) && haveArgument &&
      line.argument.empty()) {
    return UsageError{"'" + word + "' needs a file name, not an empty word"};
  }
  if (isTypedLine(command.argument) && line.argument.size() > kMaxTypedLine) {
    return UsageError{"the argument of '" + word + "' is longer than " + std::to_string(kMaxTypedLine) +
                      " characters"};
  }
  if (line.count && !line.everySeconds) return UsageError{"--count goes only with --every"};
  if (line.everySeconds && line.command != Command::Status) return UsageError{"--every goes only with 'status'"};
  if (line.dryRun && !command.changesDevice) {
    return UsageError{"--dry-run goes only with a command that changes the device (" + commandWords(changesDevice) +
                      ")"};
  }
  // Command mode never sends a start-up frequency: the option would promise
  // what is so anyway, or was meant for a command that does retune.
  if (line.keepFrequency && line.command != Command::None) {
    return UsageError{"--keep-frequency goes only with the interactive program (no command)"};
  }
  // A status to print is what --json changes.
  if (line.json && (line.command == Command::None || !printsStatus(command))) {
    return UsageError{"--json goes only with a device command (" + commandWords(printsStatus) + ")"};
  }
  return std::nullopt;
}

// Appends `text` to the usage from column `column`, after `lead` on its
// first line (below `lead` when that reaches the column). '\n' in `text`
// ends a line; a line longer than kUsageWidth breaks at its last blank
// that fits.
constexpr std::size_t kUsageWidth = 79;

void appendWrapped(std::string& out, std::string lead, std::string_view text, std::size_t column) {
  std::string line = std::move(lead);
  auto endLine = [&] {
    out += line;
    out += '\n';
    line.assign(column, ' ');
  };
  if (!line.empty() && line.size() >= column) endLine();
  line.resize(column, ' ');
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view rest = text.substr(start, end - start);
    bool lineStart = true;
    while (!rest.empty()) {
      const std::size_t blank = rest.find(' ');
      const std::string_view next = rest.substr(0, blank);
      if (!lineStart && line.size() + 1 + next.size() > kUsageWidth) {
        endLine();
        lineStart = true;
      }
      if (!lineStart) line += ' ';
      line += next;
      lineStart = false;
      rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
    endLine();
    start = end + 1;
  }
}

std::string commandList() {
  std::string out;
  for (const CommandRow& row : kCommandRows) {
    std::string head = "  ";
    head += row.word;
    if (!row.argumentName.empty()) {
      head += ' ';
      head += row.argumentName;
    }
    appendWrapped(out, head, row.usage, 17);
  }
  return out;
}

std::string optionList() {
  std::string out;
  for (const OptionRow& row : kOptions) {
    std::string head = "  ";
    if (!row.shortName.empty()) {
      head += row.shortName;
      head += ", ";
    }
    head += row.name;
    if (row.takesValue()) {
      head += ' ';
      head += row.valueName;
    }
    std::string text = replaced(std::string(row.usage), kChangeCommands, commandWords(changesDevice));
    text = replaced(std::move(text), kPortExample, platform::examplePortName());
    appendWrapped(out, head, text, 19);
  }
  return out;
}

bool otherOutputFromDevice(const CommandRow& row) { return row.takesDevice && row.prints != Output::StatusLine; }

// "Each device command but backup prints the status line after it."
std::string statusLineNote() {
  const std::string others = commandWords(otherOutputFromDevice, " and ");
  std::string out;
  appendWrapped(out, "",
                "Each device command" + (others.empty() ? "" : " but " + others) + " prints the status line after it.",
                0);
  return out;
}

}  // namespace

std::variant<CommandLine, UsageError> parseCommandLine(std::span<const std::string> arguments) {
  Parser parser;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view word = arguments[i];
    // An empty word and a lone "-" are shorter than 2 and count as positional; the length test
    // also keeps front() away from an empty word. After "--" every word goes this way, a second
    // "--" included.
    if (parser.argumentPending || parser.optionsEnded || word.size() < 2 || word.front() != '-') {
      if (auto error = parser.positional(word)) return *error;
      continue;
    }
    // Reached only while no argument is pending: in "set --" the word goes to positional(), which
    // refuses it.
    if (word == "--") {
      parser.optionsEnded = true;
      continue;
    }
    std::size_t used = 0;
    bool stop = false;
    if (auto error = parser.option(word, arguments.subspan(i + 1), used, stop)) return *error;
    if (stop) return parser.line;
    // Skips the value that option() took from the following words; the loop's own increment then
    // moves to the next unread one. In "--port X status" i goes from 0 to 1 here, and "status" is
    // read at 2.
    i += used;
  }
  if (auto error = parser.finish()) return *error;
  return parser.line;
}

std::string usageErrorLine(const UsageError& error) {
  return std::string(kProgramName) + ": " + error.reason + " (see '" + kProgramName + " --help')";
}

devicelink::LinkSettings linkSettingsOf(const CommandLine& line) {
  devicelink::LinkSettings settings;
  // Assigned only when --config was given, so that LinkSettings otherwise keeps its own default.
  // The port and the log file are handed on as they are, set or not.
  if (line.configFile) settings.configFile = *line.configFile;
  settings.portPath = line.portPath;
  settings.logFile = line.logFile;
  settings.keepFrequency = line.keepFrequency;
  return settings;
}

std::string versionLine() { return std::string(kProgramName) + " " + kVersion; }

std::string versionText() {
  return versionLine() + "\n" + kCopyright + "\n" + kLicenceName +
         ": free software; you may change and pass it on under its terms.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::vector<OptionSpelling> optionSpellings() {
  std::vector<OptionSpelling> spellings;
  for (const OptionRow& row : kOptions) {
    spellings.push_back({row.name, row.takesValue()});
    if (!row.shortName.empty()) spellings.push_back({row.shortName, row.takesValue()});
  }
  return spellings;
}

const CommandRow& commandRow(Command command) {
  for (const CommandRow& row : kCommandRows) {
    if (row.command == command) return row;
  }
  static constexpr CommandRow kNone{"", Command::None, Argument::None, "", false, false, Output::StatusLine, ""};
  return kNone;
}

std::string usageText() {
  return replaced(std::string(R"(Usage: fe5680a [OPTION...]
       fe5680a [OPTION...] COMMAND [ARGUMENT]
Operates an FE-5680A rubidium frequency standard over its serial port.
Without a command: the interactive program (keys; see {manual}).
With a command: runs that one command and ends.

Commands:
)") + commandList() + statusLineNote() +
         R"(A status reply not in the device's form is asked for again once the line is
quiet, three times in all; then error 5, and no change is sent.

Options (before or after the command; "--" ends them):
)" + optionList() +
         R"(
Exit status: 0 done; 1 refused (out of range, bad text, failed expression);
2 usage error; 141 standard output went away; otherwise the error number of
"Error N at pgm-ctr: ..." (see {manual}).

Report problems to )" + kContactName + " <" + kContactEmail + ">.\n",
                  kManual, platform::manualName());
}

}  // namespace app
