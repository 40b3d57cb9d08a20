#include "app/command_line.h"

#include <charconv>
#include <cmath>

#include "app/version.h"
#include "link/screen_text.h"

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
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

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
  if (first == std::string_view::npos) return {};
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
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// "2", "0.5", ".25", "10.": digits with at most one point, no sign, no
// exponent, so that the interval reads the same in every locale and shell.
std::optional<double> decimalSeconds(std::string_view text) {
  std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if ((!whole.empty() && !allDigits(whole)) || (!fraction.empty() && !allDigits(fraction)) ||
      (whole.empty() && fraction.empty())) {
    return std::nullopt;
  }
  double value = 0;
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

using OptionHandler = std::optional<UsageError> (*)(OptionUse&);

/// One option: its spelling, whether a value follows it, and what it does.
/// The parser, `isOptionWord` and `optionSpellings` read these rows.
struct OptionRow {
  std::string_view name;
  bool takesValue;
  OptionHandler take;
};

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
    {"--port", true, takePath<&CommandLine::portPath>},
    {"--config", true, takePath<&CommandLine::configFile>},
    {"--log", true, takePath<&CommandLine::logFile>},
    {"--json", false, takeFlag<&CommandLine::json>},
    {"--dry-run", false, takeFlag<&CommandLine::dryRun>},
    {"--every", true, takeEvery},
    {"--count", true, takeCount},
    {"--help", false, takeAction<CommandLine::Action::Help>},
    {"--version", false, takeAction<CommandLine::Action::Version>},
    {"--keep-frequency", false, takeFlag<&CommandLine::keepFrequency>},
    // The short forms every GNU program knows.
    {"-h", false, takeAction<CommandLine::Action::Help>},
    {"-V", false, takeAction<CommandLine::Action::Version>},
};

struct Parser {
  CommandLine line;
  bool optionsEnded = false;
  bool haveCommandWord = false;
  bool argumentPending = false;  // the command word needs its argument next
  bool haveArgument = false;

  std::optional<UsageError> option(std::string_view word, std::span<const std::string> rest,
                                   std::size_t& used, bool& stop);
  std::optional<UsageError> positional(std::string_view word);
  std::optional<UsageError> finish();
};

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
  const OptionRow* row = nullptr;
  for (const OptionRow& candidate : kOptions) {
    if (candidate.name == name) row = &candidate;
  }
  if (row == nullptr) return UsageError{"unknown option " + quoted(name)};
  if (!row->takesValue && attached) return UsageError{"option " + quoted(name) + " takes no value"};

  std::string value;
  if (row->takesValue) {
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
// as an expression, nor `serial --help` write "--help" into the device. The
// short forms are reserved though no row has them.
bool isOptionWord(std::string_view word) {
  if (word == "--" || word == "-h" || word == "-V") return true;
  for (const OptionRow& row : kOptions) {
    if (row.name == word) return true;
  }
  return false;
}

std::string_view argumentName(Command command) {
  return command == Command::Step     ? "N"
         : command == Command::Serial ? "TEXT"
         : command == Command::Word   ? "HEX"
                                      : "EXPR";
}

std::string_view commandWord(Command command) {
  for (const CommandName& name : kCommandNames) {
    if (name.command == command) return name.word;
  }
  return "";
}

std::optional<UsageError> Parser::positional(std::string_view word) {
  if (argumentPending) {
    if (isOptionWord(word)) {
      std::string reason = quoted(commandWord(line.command));
      reason += " needs its argument ";
      reason += argumentName(line.command);
      reason += " right after it, not the option ";
      reason += quoted(word);
      return UsageError{reason};
    }
    line.argument = std::string(word);
    argumentPending = false;
    haveArgument = true;
    return std::nullopt;
  }
  if (haveCommandWord) return UsageError{"unexpected argument " + quoted(word)};
  if (word.empty()) return UsageError{"the command word is empty"};
  for (const CommandName& name : kCommandNames) {
    if (name.word == word) {
      line.command = name.command;
      haveCommandWord = true;
      argumentPending = name.takesArgument;
      return std::nullopt;
    }
  }
  return UsageError{"unknown command " + quoted(word)};
}

// "status, set, ...": the commands that talk to the device (every one but
// calc), or with `changesOnly` those that change it (not status either).
std::string deviceCommandWords(bool changesOnly = false) {
  std::string words;
  for (const CommandName& name : kCommandNames) {
    if (name.command == Command::Calc || (changesOnly && name.command == Command::Status)) continue;
    if (!words.empty()) words += ", ";
    words += name.word;
  }
  return words;
}

std::optional<UsageError> Parser::finish() {
  const std::string word(commandWord(line.command));
  if (argumentPending) return UsageError{"'" + word + "' needs its argument " + std::string(argumentName(line.command))};
  if (line.command == Command::Step) {
    std::optional<std::int64_t> steps = wholeNumber(withoutBlanks(line.argument));
    if (!steps) return UsageError{"'step' needs a whole number, such as 10 or -1, not " + quoted(line.argument)};
    line.steps = *steps;
  }
  if (line.command == Command::Word) {
    std::optional<std::uint32_t> digits = wordDigits(line.argument);
    if (!digits) {
      return UsageError{"'word' needs exactly 8 hexadecimal digits, such as 32F0B146, not " + quoted(line.argument)};
    }
    line.word = *digits;
  }
  // The argument stands for a typed line, which holds no more.
  if (line.command != Command::Step && line.argument.size() > kMaxTypedLine) {
    return UsageError{"the argument of '" + word + "' is longer than " + std::to_string(kMaxTypedLine) +
                      " characters"};
  }
  if (line.count && !line.everySeconds) return UsageError{"--count goes only with --every"};
  if (line.everySeconds && line.command != Command::Status) return UsageError{"--every goes only with 'status'"};
  if (line.dryRun && (line.command == Command::None || line.command == Command::Status ||
                      line.command == Command::Calc)) {
    return UsageError{"--dry-run goes only with a command that changes the device (" + deviceCommandWords(true) + ")"};
  }
  // Command mode never sends a start-up frequency: the option would promise
  // what is so anyway, or was meant for a command that does retune.
  if (line.keepFrequency && line.command != Command::None) {
    return UsageError{"--keep-frequency goes only with the interactive program (no command)"};
  }
  if (line.json && (line.command == Command::None || line.command == Command::Calc)) {
    return UsageError{"--json goes only with a device command (" + deviceCommandWords() + ")"};
  }
  return std::nullopt;
}

}  // namespace

std::variant<CommandLine, UsageError> parseCommandLine(std::span<const std::string> arguments) {
  Parser parser;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view word = arguments[i];
    if (parser.argumentPending || parser.optionsEnded || word.size() < 2 || word.front() != '-') {
      if (auto error = parser.positional(word)) return *error;
      continue;
    }
    if (word == "--") {
      parser.optionsEnded = true;
      continue;
    }
    std::size_t used = 0;
    bool stop = false;
    if (auto error = parser.option(word, arguments.subspan(i + 1), used, stop)) return *error;
    if (stop) return parser.line;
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
  for (const OptionRow& row : kOptions) spellings.push_back({row.name, row.takesValue});
  return spellings;
}

std::string usageText() {
  return std::string(R"(Usage: fe5680a [OPTION...]
       fe5680a [OPTION...] COMMAND [ARGUMENT]
Operates an FE-5680A rubidium frequency standard over its serial port.
Without a command: the interactive program (keys; see fe5680a(1)).
With a command: runs that one command and ends.

Commands:
  status         print the device's status line
  set EXPR       set the output frequency to EXPR (Hz; the output frequency
                 is on the stack first: "10e6", "4 +")
  word HEX       set the tuning word itself: 8 hex digits, 00000000 to
                 7FFFFFFF (the "word" of --json status, for a restore)
  step N         move the tuning word by the whole number N (negative: down)
  ref EXPR       set the reference frequency (50255000 to 50255100 Hz; the
                 reference is on the stack first)
  store          have the device store its settings in its EEPROM
  serial TEXT    replace the serial-number field
  calc EXPR      run EXPR through the number entry (0 on the stack); no
                 device needed
Each device command prints the status line after it.
A status reply not in the device's form is asked for again once the line is
quiet, three times in all; then error 5, and no change is sent.

Options (before or after the command; "--" ends them):
  --port PATH      open PATH as the port (e.g. /dev/ttyUSB0) instead of the
                   one FE5680A.CFG names; command mode then needs no
                   FE5680A.CFG
  --config FILE    read FILE instead of ./FE5680A.CFG
  --log FILE       append every line sent and every reply item received
  --json           print the status as one JSON object, its query's time first
  --dry-run        with set, word, step, ref, serial, store: ask the status,
                   print the line the change would send, and send nothing else
  --every SECONDS  with status: repeat every SECONDS, each line timestamped;
                   a query without the device's status writes its error and
                   the run goes on, to end with status 5
  --count N        with --every: stop after N lines
  --keep-frequency without a command: start without sending the start-up
                   frequency of FE5680A.CFG (the device keeps its own)
  -h, --help       print this text
  -V, --version    print the program's version

Exit status: 0 done; 1 refused (out of range, bad text, failed expression);
2 usage error; 141 standard output went away; otherwise the error number of
"Error N at pgm-ctr: ..." (see fe5680a(1)).

Report problems to )") + kContactName + " <" + kContactEmail + ">.\n";
}

}  // namespace app
