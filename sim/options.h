#pragma once
// The simulator's command line.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "sim/device.h"

namespace sim {

struct Options {
  std::string linkPath;
  DeviceState initial;  ///< replaced by the EEPROM copy when that file exists
  Behaviour behaviour;
  std::optional<std::string> eepromPath;
  std::optional<std::string> logPath;
  bool pace = false;
  bool background = false;  ///< return once the link is made, the PID on stdout
  std::chrono::milliseconds replyDelay{0};
  bool help = false;     ///< --help: print helpText() and do nothing else
  bool version = false;  ///< --version: print versionText() and do nothing else
};

/// One fault of --fault: its name, its text in --help and what it sets. A
/// fault that sets a flag is given by its name alone; one that sets a number
/// as "name=N". The parser, --help and the check of the manuals all read
/// these rows, so a fault is added here and nowhere else in this file.
struct FaultRow {
  std::string_view name;
  std::string_view help;
  std::variant<bool Faults::*, std::optional<std::uint64_t> Faults::*> effect;

  bool takesCount() const { return effect.index() == 1; }
  /// As the usage and the manuals write it: "silent", "dribble=N".
  std::string usage() const { return std::string(name) + (takesCount() ? "=N" : ""); }
};

/// Every fault, in the order --help lists them.
std::span<const FaultRow> faultRows();

struct ParsedOptions {
  std::optional<Options> options;  ///< null on a bad command line
  std::string error;               ///< then: what is wrong, one line
};

/// Reads the arguments after the program name. Every option that takes a
/// value takes it as the next argument. --link is required unless --help or
/// --version is given. Repeating a value option keeps the last value; --fault adds to the
/// faults, but gives a count (silent-after=, hangup-after=) only once.
ParsedOptions parseOptions(std::span<const std::string_view> args);

/// The usage text for --help, option list included.
std::string helpText();

/// What --version prints: "fe5680a-sim (fe5680a) VERSION", then the
/// copyright and licence lines.
std::string versionText();

}  // namespace sim
