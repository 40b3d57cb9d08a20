#pragma once
// The command line: options, and at most one command with its argument.
//
// Without a command the program is the interactive one; with a command it
// runs that one command and ends. Parsing opens nothing and prints nothing,
// so a usage error leaves no trace but its one line.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "link/startup.h"

namespace app {

enum class Command { None, Status, Set, Step, Ref, Store, Serial, Calc, Word, Calibrate, Backup, Restore };

/// What follows a command word, and how it is read. Every kind but None and
/// OptionalFile is always the next word, whatever it looks like; an
/// Expression, a Text and a Hertz stand for a typed line, of at most
/// kMaxTypedLine characters.
enum class Argument {
  None,
  Expression,   ///< a line of number entry, as typed after key F or R
  Text,         ///< the serial field, as typed after key N
  WholeNumber,  ///< a whole number, blanks around it allowed: CommandLine::steps
  TuningWord,   ///< exactly 8 hexadecimal digits: CommandLine::word
  Hertz,        ///< a number text, blanks around it allowed: CommandLine::measuredHz
  File,         ///< a file name ("-": standard input or output)
  OptionalFile, ///< a File when a word that is no option follows
};

/// What a command prints on stdout when it has run (with --dry-run, a
/// change command prints the lines it would send instead).
enum class Output {
  StatusLine,   ///< the status line after it (runCommand prints it), or with --json its object
  Calculation,  ///< what the words print, then the top of the stack
  BackupObject, ///< one JSON object, to FILE or stdout
};

/// One command of command mode: every column that the parser, the usage,
/// the option rules and the completions' table read.
struct CommandRow {
  std::string_view word;
  Command command;
  Argument argument;
  std::string_view argumentName;  ///< as the usage and the messages name it; "" without one
  bool takesDevice;               ///< opens the port
  bool changesDevice;             ///< sends a change (--dry-run goes with it)
  Output prints;
  /// Its text in the usage's command list, beside "word ARGUMENT"; '\n'
  /// ends a line.
  std::string_view usage;
};

/// The commands, in the order the usage lists them.
inline constexpr CommandRow kCommandRows[] = {
    {"status", Command::Status, Argument::None, "", true, false, Output::StatusLine,
     "print the device's status line"},
    {"set", Command::Set, Argument::Expression, "EXPR", true, true, Output::StatusLine,
     "set the output frequency to EXPR (Hz; the output frequency\n"
     "is on the stack first: \"10e6\", \"4 +\")"},
    {"word", Command::Word, Argument::TuningWord, "HEX", true, true, Output::StatusLine,
     "set the tuning word itself: 8 hex digits, 00000000 to\n"
     "7FFFFFFF (the \"word\" of --json status, for a restore)"},
    {"step", Command::Step, Argument::WholeNumber, "N", true, true, Output::StatusLine,
     "move the tuning word by the whole number N (negative: down)"},
    {"ref", Command::Ref, Argument::Expression, "EXPR", true, true, Output::StatusLine,
     "set the reference frequency (50255000 to 50255100 Hz; the\n"
     "reference is on the stack first)"},
    {"calibrate", Command::Calibrate, Argument::Hertz, "MEASURED_HZ", true, true, Output::StatusLine,
     "set the reference from the output frequency a counter\n"
     "measured: MEASURED_HZ x 2^32 / the reported word"},
    {"store", Command::Store, Argument::None, "", true, true, Output::StatusLine,
     "have the device store its settings in its EEPROM"},
    {"serial", Command::Serial, Argument::Text, "TEXT", true, true, Output::StatusLine,
     "replace the serial-number field: up to 8 printable ASCII\n"
     "characters, taken whole ('\"\"' empties it)"},
    {"backup", Command::Backup, Argument::OptionalFile, "[FILE]", true, false, Output::BackupObject,
     "write the reference, word and serial field as one JSON\n"
     "object to FILE (or stdout)"},
    {"restore", Command::Restore, Argument::File, "FILE", true, true, Output::StatusLine,
     "give the device a backup back (FILE \"-\": stdin), each step\n"
     "checked by the status after it"},
    {"calc", Command::Calc, Argument::Expression, "EXPR", false, false, Output::Calculation,
     "run EXPR through the number entry (0 on the stack); no\n"
     "device needed"},
};

/// The row of `command`; for Command::None an empty row.
const CommandRow& commandRow(Command command);

/// The longest EXPR, TEXT or MEASURED_HZ: the typed line of key F, R or N
/// holds no more.
inline constexpr std::size_t kMaxTypedLine = 255;

struct CommandLine {
  enum class Action { Run, Help, Version };
  Action action = Action::Run;

  Command command = Command::None;
  std::string argument;    ///< EXPR or TEXT or N as given
  std::int64_t steps = 0;  ///< for `step`: N
  std::uint32_t word = 0;  ///< for `word`: HEX, any value of 8 digits
  double measuredHz = 0;   ///< for `calibrate`: MEASURED_HZ, any number

  std::optional<std::string> portPath;    ///< --port
  std::optional<std::string> configFile;  ///< --config
  std::optional<std::string> logFile;     ///< --log
  bool json = false;                      ///< --json
  bool dryRun = false;                    ///< --dry-run
  std::optional<double> everySeconds;     ///< --every
  std::optional<std::int64_t> count;      ///< --count
  bool keepFrequency = false;             ///< --keep-frequency
};

struct UsageError {
  std::string reason;
};

/// Parses the arguments after the program name. Options stand before or
/// after the command (after its argument, if it has one); the word after a
/// command whose Argument is neither None nor OptionalFile is always its
/// argument (a usage error when it is an option word: "--help", "-h", "-V",
/// "--json", "--",
/// any option's name), `backup` takes the first word that is no option as
/// its FILE, and the word after an option that takes a value is always that
/// value, even when it starts with "-". "--" ends the options. --help and
/// --version end the parsing where they stand.
std::variant<CommandLine, UsageError> parseCommandLine(std::span<const std::string> arguments);

/// The one line a usage error prints on stderr (without the line end): the
/// reason and a hint to --help.
std::string usageErrorLine(const UsageError& error);

/// What --help prints.
std::string usageText();

/// --port, --config and --log, as the start-up takes them (both modes).
devicelink::LinkSettings linkSettingsOf(const CommandLine& line);

/// The first line --version prints, without the line end: "fe5680a 1.0.0".
std::string versionLine();

/// What --version prints: versionLine, then the copyright and the licence.
std::string versionText();

/// An option as the command line reads it: "--port", and whether a value
/// follows it.
struct OptionSpelling {
  std::string_view name;
  bool takesValue;
};
/// Every option, in the order the usage lists them, each long name before
/// its short form; the shell completions are checked against these and
/// kCommandRows.
std::vector<OptionSpelling> optionSpellings();

}  // namespace app
