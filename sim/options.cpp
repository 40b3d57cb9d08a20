/*
 * Turns the simulator's argument list into an Options value or a one-line error, and builds the
 * texts for --help and --version. One table, kFaultRows, ties each fault's name to its help text
 * and to the Faults member it sets: addFault searches it for --fault, faultHelp lays it out for
 * helpText, and faultRows lends it to callers. parseOptions goes through the arguments once, from
 * left to right, and gives up at the first error; only the test for a missing link waits until all
 * of them are read. The code here prints nothing and opens no file, so callers act on the result
 * themselves.
 */
#include "sim/options.h"

#include <algorithm>
#include <array>

#include "sim/numbers.h"
#include "sim/version.h"

namespace sim {
namespace {

// The type of the member pointer decides the syntax: a bool member such as silent is variant index
// 0 and takes the bare name, an optional count such as silentAfter is index 1 and needs "=N". Keep
// single blanks and no line breaks in the help texts, as faultHelp breaks them at blanks.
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
  // For "dribble=5" equals is 7 and the name "dribble". Without "=" it is npos, and substr(0,
  // npos) yields the whole text.
  const std::size_t equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  for (const FaultRow& row : kFaultRows) {
    if (row.name != name) continue;
    if (!row.takesCount()) {
      // The mere presence of "=" is refused, so "silent=" fails as "silent=3" does. Giving a flag
      // twice just sets it to true again.
      if (equals != std::string_view::npos) return "fault " + std::string(name) + " takes no count";
      faults.*std::get<0>(row.effect) = true;
      return {};
    }
    if (equals == std::string_view::npos) return "fault " + std::string(name) + " needs =N";
    // For "dribble=" the start equals the text's size, which substr allows; parseInteger then gets
    // an empty text.
    const std::optional<std::int64_t> n = parseInteger(text.substr(equals + 1));
    // The sign has to be tested before the cast below, which would turn -1 into
    // 18446744073709551615.
    if (!n || *n < 0) return "fault " + std::string(name) + ": N must be a whole number >= 0";
    std::optional<std::uint64_t>& count = faults.*std::get<1>(row.effect);
    // Tests whether a count is present, not its value, so "hangup-after=0" also blocks a second
    // hangup-after.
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

// Builds one output line per pass of the inner loop. "silent" gives 6 blanks and 6 letters, is
// padded from 12 to 26 characters, and leaves 53 for text.
std::string faultHelp() {
  std::string out;
  for (const FaultRow& row : kFaultRows) {
    std::string line = std::string(kFaultIndent, ' ') + row.usage();
    std::string_view rest = row.help;
    while (!rest.empty()) {
      // The +1 keeps at least one blank after a usage that reaches the text column. On
      // continuation lines the size is 0, so the line becomes 26 blanks.
      line.resize(std::max(line.size() + 1, kFaultTextColumn), ' ');
      // The subtraction is unsigned: a usage of more than 72 characters would make it wrap around.
      const std::size_t room = kHelpWidth - line.size();
      std::size_t cut = rest.size();
      if (cut > room) {
        // A blank at index room itself counts, since the text before it then fills the line to
        // exactly 79 characters.
        cut = rest.rfind(' ', room);
        // A first word longer than the room is not split; it runs past the width up to the next
        // blank or the end of the text.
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

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const FaultRow> faultRows() { return kFaultRows; }

// Flags are dealt with first and skip the rest of the loop body; an option with a value also
// consumes the next argument through ++i. On failure the settings gathered so far are dropped, so
// options is null exactly when error has text.
ParsedOptions parseOptions(std::span<const std::string_view> args) {
  Options options;
  auto fail = [](std::string error) { return ParsedOptions{std::nullopt, std::move(error)}; };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view option = args[i];
    // Parsing goes on after --help, so "--help --bogus" is still an error.
    if (option == "--help" || option == "-h") {
      options.help = true;
      continue;
    }
    if (option == "--version" || option == "-V") {
      options.version = true;
      continue;
    }
    if (option == "--pace") {
      options.pace = true;
      continue;
    }
    if (option == "--background") {
      options.background = true;
      continue;
    }
    if (option == "--no-serial") {
      options.behaviour.serialInStatus = false;
      continue;
    }

    // Each name listed here needs its own branch below, because the last else takes whatever is
    // left for --fault.
    const bool takesValue = option == "--link" || option == "--reference" ||
                            option == "--word" || option == "--serial" ||
                            option == "--eeprom" || option == "--log" ||
                            option == "--delay-ms" || option == "--report-offset" ||
                            option == "--fault";
    if (!takesValue) return fail("unknown option '" + std::string(option) + "'");
    if (i + 1 >= args.size()) return fail(std::string(option) + " needs a value");
    // The value is taken as it stands, even if it looks like an option: "--link --pace" makes
    // "--pace" the path.
    const std::string_view value = args[++i];

    if (option == "--link") {
      // Refused here because the final check reads an empty linkPath as "not given".
      if (value.empty()) return fail("--link needs a path");
      options.linkPath = value;
    } else if (option == "--reference") {
      const std::optional<std::int64_t> micro = parseMicroHertz(value);
      if (!micro) {
        return fail("--reference: '" + std::string(value) +
                    "' is not a decimal number of hertz below 100000000");
      }
      options.initial.referenceMicroHertz = *micro;
    } else if (option == "--word") {
      const std::optional<std::uint32_t> word = parseHex8(value);
      if (!word) return fail("--word: '" + std::string(value) + "' is not 8 hex digits");
      options.initial.word = *word;
    } else if (option == "--serial") {
      // There is no error case: text of the wrong length is cut or padded to 8.
      options.initial.serial = serialField(value);
    } else if (option == "--eeprom") {
      if (value.empty()) return fail("--eeprom needs a path");
      options.eepromPath = std::string(value);
    } else if (option == "--log") {
      if (value.empty()) return fail("--log needs a path");
      options.logPath = std::string(value);
    } else if (option == "--delay-ms") {
      const std::optional<std::int64_t> ms = parseInteger(value);
      if (!ms || *ms < 0 || *ms > kMaxDelayMs) {
        return fail("--delay-ms: '" + std::string(value) + "' is not a number of ms from 0 to " +
                    std::to_string(kMaxDelayMs));
      }
      options.replyDelay = std::chrono::milliseconds(*ms);
    } else if (option == "--report-offset") {
      const std::optional<std::int64_t> offset = parseInteger(value);
      if (!offset) return fail("--report-offset: '" + std::string(value) + "' is not a whole number");
      options.behaviour.reportOffset = *offset;
    } else {  // --fault
      // Changes the faults in place, so that repeated --fault options add up.
      const std::string error = addFault(options.behaviour.faults, value);
      if (!error.empty()) return fail("--fault: " + error);
    }
  }

  // Checked after the loop so that --help or --version excuses the missing link wherever it
  // stands.
  if (!options.help && !options.version && options.linkPath.empty()) {
    return fail("--link PATH is required");
  }
  return ParsedOptions{std::move(options), {}};
}

// The raw strings keep the backslashes of the --log entry as typed. faultHelp ends its last line
// with a newline, so the second piece starts on a line of its own. The defaults quoted are plain
// text, not read from DeviceState: change both together.
std::string helpText() {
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
  --link PATH           where to put the symbolic link (required)
  --background          return once the link is made, leaving the simulator
                        running in a session of its own; prints its PID
  --reference DECIMAL   initial reference in Hz (default 50255000), below 10^8
  --word HEX            initial word, 8 hex digits (default 32F0B146)
  --serial TEXT         initial serial field (default SN000001), cut/padded to 8
  --no-serial           the first "S" item ends with the word (30 characters)
  --eeprom FILE         EEPROM copy: loaded at start if it exists (it overrides
                        --reference, --word and --serial), written by "E"
                        (through a symbolic link: into the file it leads to)
  --pace                9600-baud pacing: 1/960 s per character both ways
  --log FILE            append every command line received, without its CR, as
                        one line; "\" is written "\\", bytes outside 0x20..0x7E
                        as "\xNN" (lower-case hex)
  --delay-ms N          wait N ms before every reply
  --report-offset N     "S" reports word+N (modulo 2^32; N may be negative)
  --fault NAME          misbehave; may be given more than once:
)" + faultHelp() + R"(  --help, -h            print this text
  --version, -V         print the version

Exit status: 0 after a signal or a hang-up fault, 1 when the terminal, link,
log or EEPROM file cannot be set up, 2 for a bad command line.
)";
}

// kVersion must not contain a blank, or scripts would read only its last part.
std::string versionText() {
  // The program's name, then its package in parentheses: a subsidiary
  // program's first line, read by scripts as "the version after the last
  // blank".
  return std::string("fe5680a-sim (fe5680a) ") + kVersion + "\n" + kCopyright + "\n" + kLicence +
         "; there is no warranty.\n";
}

}  // namespace sim
