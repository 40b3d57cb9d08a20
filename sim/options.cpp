#include "sim/options.h"

#include <array>

#include "sim/numbers.h"

namespace sim {
namespace {

// Each fault name with how it sets the Faults. Counted faults take "=N".
struct FaultEntry {
  std::string_view name;
  bool Faults::*flag;                          // for plain faults
  std::optional<std::uint64_t> Faults::*count;  // for "name=N" faults
};

constexpr std::array<FaultEntry, 11> kFaults{{
    {"silent", &Faults::silent, nullptr},
    {"silent-after", nullptr, &Faults::silentAfter},
    {"hangup-after", nullptr, &Faults::hangupAfter},
    {"hangup-mid-reply", &Faults::hangupMidReply, nullptr},
    {"short-reply", &Faults::shortReply, nullptr},
    {"extra-item", &Faults::extraItem, nullptr},
    {"lowercase-word", &Faults::lowercaseWord, nullptr},
    {"garbage", &Faults::garbage, nullptr},
    {"comma-in-status", &Faults::commaInStatus, nullptr},
    {"flood", &Faults::flood, nullptr},
    {"dribble", nullptr, &Faults::dribbleMs},
}};

// An empty result means the fault was taken.
std::string addFault(Faults& faults, std::string_view text) {
  const std::size_t equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  for (const FaultEntry& entry : kFaults) {
    if (entry.name != name) continue;
    if (entry.flag) {
      if (equals != std::string_view::npos) return "fault " + std::string(name) + " takes no count";
      faults.*entry.flag = true;
      return {};
    }
    if (equals == std::string_view::npos) return "fault " + std::string(name) + " needs =N";
    const std::optional<std::int64_t> n = parseInteger(text.substr(equals + 1));
    if (!n || *n < 0) return "fault " + std::string(name) + ": N must be a whole number >= 0";
    if (faults.*entry.count) return "fault " + std::string(name) + " given twice";
    faults.*entry.count = static_cast<std::uint64_t>(*n);
    return {};
  }
  return "unknown fault '" + std::string(text) + "'";
}

// A ceiling on --delay-ms that still covers any sensible test: ten minutes.
constexpr std::int64_t kMaxDelayMs = 600'000;

}  // namespace

ParsedOptions parseOptions(std::span<const std::string_view> args) {
  Options options;
  auto fail = [](std::string error) { return ParsedOptions{std::nullopt, std::move(error)}; };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view option = args[i];
    if (option == "--help" || option == "-h") {
      options.help = true;
      continue;
    }
    if (option == "--pace") {
      options.pace = true;
      continue;
    }
    if (option == "--no-serial") {
      options.behaviour.serialInStatus = false;
      continue;
    }

    const bool takesValue = option == "--link" || option == "--reference" ||
                            option == "--word" || option == "--serial" ||
                            option == "--eeprom" || option == "--log" ||
                            option == "--delay-ms" || option == "--report-offset" ||
                            option == "--fault";
    if (!takesValue) return fail("unknown option '" + std::string(option) + "'");
    if (i + 1 >= args.size()) return fail(std::string(option) + " needs a value");
    const std::string_view value = args[++i];

    if (option == "--link") {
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
      const std::string error = addFault(options.behaviour.faults, value);
      if (!error.empty()) return fail("--fault: " + error);
    }
  }

  if (!options.help && options.linkPath.empty()) return fail("--link PATH is required");
  return ParsedOptions{std::move(options), {}};
}

std::string helpText() {
  return R"(Usage: fe5680a-sim --link PATH [options]

Simulates an FE-5680A rubidium frequency standard on a pseudo-terminal.
PATH becomes a symbolic link to the terminal once it is ready and is removed
on exit while it still leads there; the terminal's own path is printed on
standard output. A link already at PATH is replaced only when it is dangling
or leads to a pseudo-terminal; any other is refused (exit status 1). Runs
until SIGTERM, SIGINT or SIGHUP (exit status 0).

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
      silent              never answers (commands are logged, not acted on)
      silent-after=N      answers and acts on the first N commands only
      hangup-after=N      after replying to the Nth command (N=0: on the first
                          command, unanswered) hangs up the line, removes the
                          link and exits 0
      hangup-mid-reply    on the first "S" sends 10 characters of its reply,
                          then hangs up as above
      short-reply         the first "S" item is 28 characters (word cut short)
      extra-item          every "F=" reply carries one more item: "OK,EXTRA"
      lowercase-word      the "S" word in lower-case hex
      garbage             3 stray printable bytes (from "#$%&*+/<>@^~|") in
                          front of every reply
      comma-in-status     the serial field in "S" shows a comma as its 4th
                          character
      flood               answers the first "S" with "X" bytes, without end
                          and without a line end
      dribble=N           every reply character N ms after the one before
  --help                print this text

Exit status: 0 after a signal or a hang-up fault, 1 when the terminal, link,
log or EEPROM file cannot be set up, 2 for a bad command line.
)";
}

}  // namespace sim
