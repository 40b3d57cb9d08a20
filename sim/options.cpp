/*
 * Turns the command line into an Options value or a single error text, and builds the help and
 * version texts. Two constant tables drive both jobs: parseOptions finds the row for an argument
 * and lets that row's function check and store the value, while helpText prints the same rows, so
 * parser and help stay in step. The --fault row hands its value on to addFault, which searches the
 * second table in the same way. Parsing stops at the first error. Nothing here prints or opens a
 * file; callers get strings and values back.
 */
#include "sim/options.h"

#include <algorithm>
#include <array>

#include "sim/numbers.h"
#include "sim/version.h"

namespace sim {
namespace {

// The member pointer in a row also fixes its syntax: a bool member makes a plain flag, an optional
// count makes a fault that needs "=N". Row order is the order in --help.
constexpr auto kFaultRows = std::to_array<FaultRow>({
    {"silent", "never answers (commands are logged, not acted on)", &Faults::silent},
    {"silent-after", "answers and acts on the first N commands only", &Faults::silentAfter},
    {"hangup-after",
     "after replying to the Nth command (N=0: on the first command, unanswered) hangs up the "
     "line, removes the link and exits 0",
     &Faults::hangupAfter},
    {"hangup-mid-reply",
     "on the first \"S\" sends 10 characters of its reply, then hangs up as above",
     &Faults::hangupMidReply},
    {"short-reply", "the first \"S\" item is 28 characters (word cut short)", &Faults::shortReply},
    {"extra-item", "every \"F=\" reply carries one more item: \"OK,EXTRA\"", &Faults::extraItem},
    {"lowercase-word", "the \"S\" word in lower-case hex", &Faults::lowercaseWord},
    {"garbage", "3 stray printable bytes (from \"#$%&*+/<>@^~|\") in front of every reply",
     &Faults::garbage},
    {"comma-in-status", "the serial field in \"S\" shows a comma as its 4th character",
     &Faults::commaInStatus},
    {"flood", "answers the first \"S\" with \"X\" bytes, without end and without a line end",
     &Faults::flood},
    {"dribble", "every reply character N ms after the one before", &Faults::dribbleMs},
});

// An empty result means the fault was taken.
std::string addFault(Faults& faults, std::string_view text) {
  const std::size_t equals = text.find('=');
  // Without a '=', equals is npos and substr gives the whole text, so "silent" and
  // "silent-after=3" both yield a bare name here.
  const std::string_view name = text.substr(0, equals);
  for (const FaultRow& row : kFaultRows) {
    if (row.name != name) continue;
    if (!row.takesCount()) {
      if (equals != std::string_view::npos) return "fault " + std::string(name) + " takes no count";
      // Setting a flag twice is harmless, so a repeated plain fault is accepted, unlike a repeated
      // count below.
      faults.*std::get<0>(row.effect) = true;
      return {};
    }
    if (equals == std::string_view::npos) return "fault " + std::string(name) + " needs =N";
    const std::optional<std::int64_t> n = parseInteger(text.substr(equals + 1));
    // parseInteger takes a sign, so "-1" parses and has to be turned away here, before the cast to
    // unsigned.
    if (!n || *n < 0) return "fault " + std::string(name) + ": N must be a whole number >= 0";
    std::optional<std::uint64_t>& count = faults.*std::get<1>(row.effect);
    // The optional tells "not given" from a given 0, which is a meaningful count: hangup-after=0
    // hangs up on the first command.
    if (count) return "fault " + std::string(name) + " given twice";
    count = static_cast<std::uint64_t>(*n);
    return {};
  }
  return "unknown fault '" + std::string(text) + "'";
}

// The fault list of --help: each usage in a column of its own, the text
// beside it in lines of at most kHelpWidth characters.
constexpr std::size_t kFaultIndent = 6;
constexpr std::size_t kFaultTextColumn = 26;
constexpr std::size_t kHelpWidth = 79;

// Wraps each help text at blanks. The usage stands only on a fault's first line; later lines start
// as blanks up to the text column.
std::string faultHelp() {
  std::string out;
  for (const FaultRow& row : kFaultRows) {
    std::string line = std::string(kFaultIndent, ' ') + row.usage();
    std::string_view rest = row.help;
    while (!rest.empty()) {
      // Pads to the text column, but always adds at least one blank, so a usage that reaches the
      // column does not run into its text.
      line.resize(std::max(line.size() + 1, kFaultTextColumn), ' ');
      // Normally 79 - 26 = 53 characters. The subtraction is unsigned, so a usage has to stay
      // short enough to keep the padded line within kHelpWidth.
      const std::size_t room = kHelpWidth - line.size();
      std::size_t cut = rest.size();
      if (cut > room) {
        // The search starts at index room itself: a blank there means exactly room characters fit
        // in front of it.
        cut = rest.rfind(' ', room);
        // A word longer than the room is not split; it runs past the width up to the next blank or
        // the end of the text.
        if (cut == std::string_view::npos || cut == 0) cut = std::min(rest.find(' '), rest.size());
      }
      line += rest.substr(0, cut);
      rest.remove_prefix(cut);
      while (rest.starts_with(' ')) rest.remove_prefix(1);
      out += line + '\n';
      line.clear();
    }
  }
  return out;
}

// A ceiling on --delay-ms that still covers any sensible test: ten minutes.
constexpr std::int64_t kMaxDelayMs = 600'000;

/// One option: its names ("--help, -h"), the value it takes (empty: none),
/// its lines in --help and what it does with the value. An error is one line;
/// empty means the option was taken. The parser and --help read these rows,
/// so an option is added here and nowhere else in this file.
struct OptionRow {
  std::string_view names;
  std::string_view valueName;
  std::string_view help;  ///< lines of the help column, split at '\n'
  // A plain function pointer, so the lambdas in the table cannot capture and reach their target
  // only through the Options argument.
  std::string (*take)(Options&, std::string_view value);

  bool takesValue() const { return !valueName.empty(); }
  std::string usage() const {
    std::string text(names);
    if (takesValue()) text.append(" ").append(valueName);
    return text;
  }
  // Compares whole names, not prefixes. For "--help, -h" the separator is at 6, so "--help" is
  // tried first, then the rest from 8, "-h". Names must be separated by exactly a comma and one
  // blank.
  bool isNamed(std::string_view option) const {
    for (std::string_view rest = names; !rest.empty();) {
      const std::size_t comma = rest.find(", ");
      if (rest.substr(0, comma) == option) return true;
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 2);
    }
    return false;
  }
};

// The column the help texts of the option list start in.
constexpr std::size_t kOptionTextColumn = 24;

// Refusing an empty path matters for --link, because parseOptions takes an empty linkPath to mean
// that the option was not given.
std::string pathOption(std::string_view option, std::string_view value, std::string& into) {
  if (value.empty()) return std::string(option) + " needs a path";
  into = value;
  return {};
}

// For optional paths: works on a local string, which selects the overload above, and fills the
// optional only on success.
std::string pathOption(std::string_view option, std::string_view value,
                       std::optional<std::string>& into) {
  std::string path;
  std::string error = pathOption(option, value, path);
  if (error.empty()) into = std::move(path);
  return error;
}

constexpr auto kOptionRows = std::to_array<OptionRow>({
    {"--link", "PATH", "where to put the symbolic link (required)",
     [](Options& o, std::string_view v) { return pathOption("--link", v, o.linkPath); }},
    {"--background", "",
     "return once the link is made, leaving the simulator\n"
     "running in a session of its own; prints its PID",
     [](Options& o, std::string_view) {
       o.background = true;
       // The return type of these lambdas is deduced, so success is written as std::string() where
       // a bare {} would not compile.
       return std::string();
     }},
    {"--reference", "DECIMAL", "initial reference in Hz (default 50255000), below 10^8",
     [](Options& o, std::string_view v) {
       const std::optional<std::int64_t> micro = parseMicroHertz(v);
       // The limit applies after rounding: 99999999.9999995 rounds up to 100000000 and is refused.
       if (!micro) {
         return "--reference: '" + std::string(v) +
                "' is not a decimal number of hertz below 100000000";
       }
       o.initial.referenceMicroHertz = *micro;
       return std::string();
     }},
    {"--word", "HEX", "initial word, 8 hex digits (default 32F0B146)",
     [](Options& o, std::string_view v) {
       const std::optional<std::uint32_t> word = parseHex8(v);
       if (!word) return "--word: '" + std::string(v) + "' is not 8 hex digits";
       o.initial.word = *word;
       return std::string();
     }},
    {"--serial", "TEXT", "initial serial field (default SN000001), cut/padded to 8",
     [](Options& o, std::string_view v) {
       // Cannot fail: "AB" becomes "AB" and six blanks, which keeps the state's rule of exactly 8
       // characters.
       o.initial.serial = serialField(v);
       return std::string();
     }},
    {"--no-serial", "", "the first \"S\" item ends with the word (30 characters)",
     [](Options& o, std::string_view) {
       o.behaviour.serialInStatus = false;
       return std::string();
     }},
    {"--eeprom", "FILE",
     "EEPROM copy: loaded at start if it exists (it overrides\n"
     "--reference, --word and --serial), written by \"E\"\n"
     "(through a symbolic link: into the file it leads to)",
     [](Options& o, std::string_view v) { return pathOption("--eeprom", v, o.eepromPath); }},
    {"--pace", "", "9600-baud pacing: 1/960 s per character both ways",
     [](Options& o, std::string_view) {
       o.pace = true;
       return std::string();
     }},
    {"--log", "FILE",
     "append every command line received, without its CR, as\n"
     "one line; \"\\\" is written \"\\\\\", bytes outside 0x20..0x7E\n"
     "as \"\\xNN\" (lower-case hex)",
     [](Options& o, std::string_view v) { return pathOption("--log", v, o.logPath); }},
    {"--delay-ms", "N", "wait N ms before every reply",
     [](Options& o, std::string_view v) {
       const std::optional<std::int64_t> ms = parseInteger(v);
       // The range is checked on the parsed integer, both ends included: 0 and 600000 pass, 600001
       // does not.
       if (!ms || *ms < 0 || *ms > kMaxDelayMs) {
         return "--delay-ms: '" + std::string(v) + "' is not a number of ms from 0 to " +
                std::to_string(kMaxDelayMs);
       }
       o.replyDelay = std::chrono::milliseconds(*ms);
       return std::string();
     }},
    {"--report-offset", "N", "\"S\" reports word+N (modulo 2^32; N may be negative)",
     [](Options& o, std::string_view v) {
       const std::optional<std::int64_t> offset = parseInteger(v);
       if (!offset) return "--report-offset: '" + std::string(v) + "' is not a whole number";
       // Kept signed; the device adds it modulo 2^32, so an offset of -1 on word 00000000 shows
       // FFFFFFFF.
       o.behaviour.reportOffset = *offset;
       return std::string();
     }},
    {"--fault", "NAME", "misbehave; may be given more than once:",
     [](Options& o, std::string_view v) {
       const std::string error = addFault(o.behaviour.faults, v);
       return error.empty() ? error : "--fault: " + error;
     }},
    {"--help, -h", "", "print this text",
     [](Options& o, std::string_view) {
       // Only sets a flag and parsing goes on, so a bad option after --help is still an error.
       o.help = true;
       return std::string();
     }},
    {"--version, -V", "", "print the version",
     [](Options& o, std::string_view) {
       o.version = true;
       return std::string();
     }},
});

// The pointer leads into the constant table and stays valid for the whole run; nullptr means no
// row has that name.
const OptionRow* findOption(std::string_view option) {
  for (const OptionRow& row : kOptionRows) {
    if (row.isNamed(option)) return &row;
  }
  return nullptr;
}

}  // namespace

std::span<const FaultRow> faultRows() { return kFaultRows; }

// Every element is read as an option or its value from index 0 on, so the program's name must not
// be among args. When an option is repeated, the later value replaces the earlier one, except for
// fault counts.
ParsedOptions parseOptions(std::span<const std::string_view> args) {
  Options options;
  auto fail = [](std::string error) { return ParsedOptions{std::nullopt, std::move(error)}; };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view option = args[i];
    const OptionRow* row = findOption(option);
    if (row == nullptr) return fail("unknown option '" + std::string(option) + "'");
    std::string_view value;
    if (row->takesValue()) {
      if (i + 1 >= args.size()) return fail(std::string(option) + " needs a value");
      // The next argument is the value whatever it looks like, which lets "--report-offset -5"
      // work; it also means "--link --pace" takes "--pace" as the path. Advancing i keeps the
      // value from being read as an option.
      value = args[++i];
    }
    std::string error = row->take(options, value);
    if (!error.empty()) return fail(std::move(error));
  }

  // Checked after the loop, since --link may come anywhere and is not needed when only help or
  // version is asked for.
  if (!options.help && !options.version && options.linkPath.empty()) {
    return fail("--link PATH is required");
  }
  return ParsedOptions{std::move(options), {}};
}

std::string helpText() {
  std::string options;
  for (const OptionRow& row : kOptionRows) {
    std::string_view help = row.help;
    std::string line = "  " + row.usage();
    // The last piece of a help text has no '\n' and must still be printed, so the loop ends after
    // the output; a text without any '\n' gives one line.
    for (;;) {
      const std::size_t end = help.find('\n');
      line.resize(std::max(line.size() + 1, kOptionTextColumn), ' ');
      options += line + std::string(help.substr(0, end)) + "\n";
      if (end == std::string_view::npos) break;
      help.remove_prefix(end + 1);
      line.clear();
    }
    // Compares the row's whole names text, so giving --fault a second name means changing this
    // test too, or the fault list drops out of the help.
    if (row.names == "--fault") options += faultHelp();
  }
  // In the raw strings each blank and line break is printed as it stands, so the text must stay at
  // the left margin.
  return R"(Usage: fe5680a-sim --link PATH [options]
       fe5680a-sim --help | --version

Simulates an FE-5680A rubidium frequency standard on a pseudo-terminal.
PATH becomes a symbolic link to the terminal once it is ready and is removed
on exit while it still leads there; the terminal's own path is printed on
standard output (with --background: the simulator's PID instead). A link
already at PATH is replaced only when it is dangling or leads to a
pseudo-terminal; any other is refused (exit status 1). Runs until SIGTERM,
SIGINT or SIGHUP (exit status 0).

Commands (each ends with CR; LF is ignored; lines are cut at 4096 bytes):
  S              two items: "R=<reference 8.6 digits>Hz F=<word><serial>"
                 (38 characters), then "LOCK=1 TEMP=40.0C VDC=15.0"
  F=<8 hex><text> sets the word (hex in either case); <text> cut or padded
                 with blanks to 8 becomes the serial field; replies "OK"
  R=<decimal>    sets the reference, rounded to micro-hertz; replies "OK"
  E              saves the state to the EEPROM file; replies "OK"
  anything else, or a bad argument: replies "?" and changes nothing
Every item ends with CR LF.

Options:
)" + options + R"(
Exit status: 0 after a signal or a hang-up fault, 1 when the terminal, link,
log or EEPROM file cannot be set up, 2 for a bad command line.
)";
}

// Scripts cut at the last blank of the first line, so kVersion itself must not contain one.
std::string versionText() {
  // The program's name, then its package in parentheses: a subsidiary
  // program's first line, read by scripts as "the version after the last
  // blank".
  return std::string("fe5680a-sim (fe5680a) ") + kVersion + "\n" + kCopyright + "\n" + kLicence +
         "; there is no warranty.\n";
}

}  // namespace sim
