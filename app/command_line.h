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

/// What follows a command word.
enum class Argument {
  None,
  Text,          ///< always the next word, whatever it looks like
  File,          ///< likewise, a file name ("-": standard input or output)
  OptionalFile,  ///< a File when a word that is no option follows
};

/// The command words, in the order the usage lists them.
struct CommandName {
  std::string_view word;
  Command command;
  Argument argument;
};
inline constexpr CommandName kCommandNames[] = {
    {"status", Command::Status, Argument::None},
    {"set", Command::Set, Argument::Text},
    {"word", Command::Word, Argument::Text},
    {"step", Command::Step, Argument::Text},
    {"ref", Command::Ref, Argument::Text},
    {"calibrate", Command::Calibrate, Argument::Text},
    {"store", Command::Store, Argument::None},
    {"serial", Command::Serial, Argument::Text},
    {"backup", Command::Backup, Argument::OptionalFile},
    {"restore", Command::Restore, Argument::File},
    {"calc", Command::Calc, Argument::Text},
};

/// The longest EXPR or TEXT: the typed line of key F, R or N holds no more.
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
/// command with an Argument::Text or File is always its argument (a usage
/// error when it is an option word: "--help", "-h", "-V", "--json", "--",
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
/// Every option, in the order the usage lists them; the shell completions
/// are checked against these and kCommandNames.
std::vector<OptionSpelling> optionSpellings();

}  // namespace app
