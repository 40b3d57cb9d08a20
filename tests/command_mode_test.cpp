// Command mode end to end: the program run without a terminal, as from a
// script or cron, against the simulator. What reaches the device is read
// from the simulator's log; stdout, stderr and the exit status are exact.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

const std::string kStatus = "R=50255000.000000Hz F=32F0B146SN000001        10000000.004566 Hz 32F0B146 hex";

class CommandMode : public EndToEnd {
 protected:
  /// FE5680A.CFG naming COM1, the simulator there.
  [[nodiscard]] bool device(std::vector<std::string> simOptions = {}) {
    writeConfig();
    return startSimulator(std::move(simOptions));
  }
};

// ------------------------------------------------------------ a JSON reader

// Just enough JSON for one flat object of strings, numbers and nulls: the
// output is read back the way a script's JSON library would, so what it
// holds is checked, not how it is spelled.
using JsonValue = std::variant<std::nullptr_t, double, std::string>;
using JsonObject = std::map<std::string, JsonValue>;

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  /// The object, or nullopt with `error` set; the text must hold exactly one.
  std::optional<JsonObject> object(std::vector<std::string>* order = nullptr) {
    JsonObject members;
    blanks();
    if (!take('{')) return fail("no '{'");
    blanks();
    if (!take('}')) {
      do {
        blanks();
        std::optional<std::string> name = string();
        if (!name) return std::nullopt;
        blanks();
        if (!take(':')) return fail("no ':'");
        blanks();
        std::optional<JsonValue> value = this->value();
        if (!value) return std::nullopt;
        if (members.count(*name)) return fail("member twice: " + *name);
        if (order) order->push_back(*name);
        members[*name] = *value;
        blanks();
      } while (take(','));
      if (!take('}')) return fail("no '}'");
    }
    blanks();
    if (at_ != text_.size()) return fail("text after the object");
    return members;
  }
  std::string error;

 private:
  std::nullopt_t fail(std::string why) {
    error = why + " at " + std::to_string(at_);
    return std::nullopt;
  }
  void blanks() {
    while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) ++at_;
  }
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  std::optional<std::string> string() {
    if (!take('"')) return fail("no string");
    std::string out;
    while (at_ < text_.size() && text_[at_] != '"') {
      const auto c = static_cast<unsigned char>(text_[at_++]);
      if (c < 0x20 || c >= 0x80) return fail("raw control or non-ASCII byte in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_ >= text_.size()) return fail("cut escape");
      const char e = text_[at_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code = 0;
          if (at_ + 4 > text_.size()) return fail("cut \\u");
          auto [end, err] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
          if (err != std::errc() || end != text_.data() + at_ + 4) return fail("bad \\u");
          // What the program writes stays below U+0100: one byte each.
          if (code > 0xFF) return fail("\\u above 00FF");
          out += static_cast<char>(code);
          at_ += 4;
          break;
        }
        default: return fail("bad escape");
      }
    }
    if (!take('"')) return fail("unclosed string");
    return out;
  }
  std::optional<JsonValue> value() {
    if (at_ < text_.size() && text_[at_] == '"') {
      std::optional<std::string> s = string();
      if (!s) return std::nullopt;
      return JsonValue(*s);
    }
    if (text_.substr(at_, 4) == "null") {
      at_ += 4;
      return JsonValue(nullptr);
    }
    // JSON's number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    const std::size_t start = at_;
    take('-');
    if (take('0')) {
    } else if (!digits()) {
      return fail("bad number");
    }
    if (take('.') && !digits()) return fail("no digit after the point");
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!digits()) return fail("no exponent digits");
    }
    double v = 0;
    auto [end, err] = std::from_chars(text_.data() + start, text_.data() + at_, v);
    if (err != std::errc() || end != text_.data() + at_) return fail("unreadable number");
    return JsonValue(v);
  }
  bool digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

JsonObject parsedJson(const std::string& line, std::vector<std::string>* order = nullptr) {
  JsonReader reader(line);
  std::optional<JsonObject> object = reader.object(order);
  EXPECT_TRUE(object) << reader.error << " in " << line;
  return object.value_or(JsonObject{});
}

// The frequency as the program works it out from a word: (word / 2^32) * reference.
double frequencyOf(std::uint32_t word, double reference) { return static_cast<double>(word) / 4294967296.0 * reference; }

// ------------------------------------------------------- device commands

class DeviceCommands : public CommandMode, public ::testing::WithParamInterface<DeviceCase> {};

// Each command sends exactly what it needs and prints exactly its lines.
TEST_P(DeviceCommands, SendWhatTheCommandNeedsAndPrintTheStatus) {
  const DeviceCase& c = GetParam();
  ASSERT_TRUE(device());
  CommandResult result = runCommand(c.arguments);
  EXPECT_EQ(simLog(), c.sent);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.status, ExitStatus::exited(c.status));
}

const std::string kWordRange = "Should be in the range of 0Hz to 25127499.988299Hz\n";

INSTANTIATE_TEST_SUITE_P(
    CommandLine, DeviceCommands,
    ::testing::Values(
        DeviceCase{"Status", {"status"}, {"S"}, kStatus + "\n", "", 0},
        DeviceCase{"SetNewValue", {"set", "8388608"}, {"S", "F=2ABB5362SN000001", "S"},
                   "R=50255000.000000Hz F=2ABB5362SN000001         8388607.998088 Hz 2ABB5362 hex\n", "", 0},
        DeviceCase{"SetExponent", {"set", "10e6"}, {"S", "F=32F0B146SN000001", "S"}, kStatus + "\n", "", 0},
        DeviceCase{"SetRelative", {"set", "4 +"}, {"S", "F=32F0B29CSN000001", "S"},
                   "R=50255000.000000Hz F=32F0B29CSN000001        10000004.006275 Hz 32F0B29C hex\n", "", 0},
        // What the words print goes to stderr: stdout holds the status alone.
        DeviceCase{"SetWithPrintingWords", {"set", "DUP . 8388608"}, {"S", "F=2ABB5362SN000001", "S"},
                   "R=50255000.000000Hz F=2ABB5362SN000001         8388607.998088 Hz 2ABB5362 hex\n",
                   " 10000000.0045658 \n", 0},
        DeviceCase{"SetPrintsThenFails", {"set", "5 . 1 0 /"}, {"S"}, "", " 5 \nDIVISION BY ZERO\n", 1},
        DeviceCase{"SetPrintsThenIsRefused", {"set", "5 . 30e6"}, {"S"}, "", " 5 \n" + kWordRange, 1},
        DeviceCase{"SetOutOfRange", {"set", "30e6"}, {"S"}, "", kWordRange, 1},
        DeviceCase{"SetNegative", {"set", "-1"}, {"S"}, "", kWordRange, 1},
        DeviceCase{"SetFailedLine", {"set", "1 0 /"}, {"S"}, "", "DIVISION BY ZERO\n", 1},
        DeviceCase{"SetStackEmpty", {"set", "DROP DROP"}, {"S"}, "", "STACK EMPTY\n", 1},
        DeviceCase{"SetBye", {"set", "BYE"}, {"S"}, "", "", 0},
        DeviceCase{"SetStopAfterPrinting", {"set", "7 . STOP"}, {"S"}, "", " 7 \n", 0},
        DeviceCase{"StepUp", {"step", "1"}, {"S", "F=32F0B147SN000001", "S"},
                   "R=50255000.000000Hz F=32F0B147SN000001        10000000.016267 Hz 32F0B147 hex\n", "", 0},
        DeviceCase{"StepDown", {"step", "-1"}, {"S", "F=32F0B145SN000001", "S"},
                   "R=50255000.000000Hz F=32F0B145SN000001         9999999.992865 Hz 32F0B145 hex\n", "", 0},
        DeviceCase{"StepDown4096", {"step", "-4096"}, {"S", "F=32F0A146SN000001", "S"},
                   "R=50255000.000000Hz F=32F0A146SN000001         9999952.077663 Hz 32F0A146 hex\n", "", 0},
        DeviceCase{"StepFarUp", {"step", "+1000000000"}, {"S", "F=6E8B7B46SN000001", "S"},
                   "R=50255000.000000Hz F=6E8B7B46SN000001        21700904.001391 Hz 6E8B7B46 hex\n", "", 0},
        DeviceCase{"StepZeroResends", {"step", "0"}, {"S", "F=32F0B146SN000001", "S"}, kStatus + "\n", "", 0},
        // N as a shell hands on what calc printed: blanks around it.
        DeviceCase{"StepWithBlanks", {"step", " 1"}, {"S", "F=32F0B147SN000001", "S"},
                   "R=50255000.000000Hz F=32F0B147SN000001        10000000.016267 Hz 32F0B147 hex\n", "", 0},
        DeviceCase{"StepWithTabAndBlanks", {"step", "\t-1 "}, {"S", "F=32F0B145SN000001", "S"},
                   "R=50255000.000000Hz F=32F0B145SN000001         9999999.992865 Hz 32F0B145 hex\n", "", 0},
        DeviceCase{"StepOutOfRange", {"step", "2000000000"}, {"S"}, "", kWordRange, 1},
        DeviceCase{"StepBelowZero", {"step", "-854634823"}, {"S"}, "", kWordRange, 1},
        DeviceCase{"StepToZero", {"step", "-854634822"}, {"S", "F=00000000SN000001", "S"},
                   "R=50255000.000000Hz F=00000000SN000001               0.000000 Hz 00000000 hex\n", "", 0},
        // The word itself, sent in upper case with the reported serial field.
        DeviceCase{"Word", {"word", "2ABB5362"}, {"S", "F=2ABB5362SN000001", "S"},
                   "R=50255000.000000Hz F=2ABB5362SN000001         8388607.998088 Hz 2ABB5362 hex\n", "", 0},
        DeviceCase{"WordInLowerCase", {"word", "32f0b29c"}, {"S", "F=32F0B29CSN000001", "S"},
                   "R=50255000.000000Hz F=32F0B29CSN000001        10000004.006275 Hz 32F0B29C hex\n", "", 0},
        DeviceCase{"WordZero", {"word", "00000000"}, {"S", "F=00000000SN000001", "S"},
                   "R=50255000.000000Hz F=00000000SN000001               0.000000 Hz 00000000 hex\n", "", 0},
        DeviceCase{"WordHighest", {"word", "7FFFFFFF"}, {"S", "F=7FFFFFFFSN000001", "S"},
                   "R=50255000.000000Hz F=7FFFFFFFSN000001        25127499.988299 Hz 7FFFFFFF hex\n", "", 0},
        DeviceCase{"WordAboveTheRange", {"word", "80000000"}, {"S"}, "",
                   "Should be in the range of 00000000 to 7FFFFFFF\n", 1},
        DeviceCase{"WordHighestOfAll", {"word", "ffffffff"}, {"S"}, "",
                   "Should be in the range of 00000000 to 7FFFFFFF\n", 1},
        DeviceCase{"Ref", {"ref", "50255010"}, {"S", "R=50255010.000000", "S"},
                   "R=50255010.000000Hz F=32F0B146SN000001        10000001.994418 Hz 32F0B146 hex\n", "", 0},
        DeviceCase{"RefRelative", {"ref", "REF .5 +"}, {"S", "R=50255000.500000", "S"},
                   "R=50255000.500000Hz F=32F0B146SN000001        10000000.104058 Hz 32F0B146 hex\n", "", 0},
        DeviceCase{"RefRoundedHalfUp", {"ref", "50255000.1234565"}, {"S", "R=50255000.123457", "S"},
                   "R=50255000.123457Hz F=32F0B146SN000001        10000000.029132 Hz 32F0B146 hex\n", "", 0},
        DeviceCase{"RefOutsideTheWindow", {"ref", "50255200"}, {"S"}, "",
                   "Should be in the range of 50255000Hz to 50255100Hz\n", 1},
        DeviceCase{"RefFailedLine", {"ref", "SWAP SWAP R>"}, {"S"}, "", "RETURN STACK EMPTY\n", 1},
        DeviceCase{"Store", {"store"}, {"E", "S"}, kStatus + "\n", "", 0},
        DeviceCase{"Serial", {"serial", "SN000002"}, {"S", "F=32F0B146SN000002", "S"},
                   "R=50255000.000000Hz F=32F0B146SN000002        10000000.004566 Hz 32F0B146 hex\n", "", 0},
        // Key N takes a typed line's first item; TEXT is taken whole or
        // refused before anything is sent (more in command_values_test.cpp).
        DeviceCase{"SerialFirstItem", {"serial", "1234,5678"}, {}, "",
                   "TEXT ends at its first comma: ',5678' would be dropped\n", 1},
        DeviceCase{"SerialQuoted", {"serial", "\"AB CD\""}, {"S", "F=32F0B146AB CD", "S"},
                   "R=50255000.000000Hz F=32F0B146AB CD           10000000.004566 Hz 32F0B146 hex\n", "", 0},
        DeviceCase{"SerialEmpty", {"serial", ""}, {}, "", "TEXT is empty: '\"\"' clears the serial field\n", 1},
        DeviceCase{"SerialQuotedEmpty", {"serial", "\"\""}, {"S", "F=32F0B146", "S"},
                   "R=50255000.000000Hz F=32F0B146                10000000.004566 Hz 32F0B146 hex\n", "", 0},
        DeviceCase{"SerialRefused", {"serial", "A\"B"}, {"S"}, "",
                   "Serial number must not contain commas, quotes or control characters\n", 1},
        // EXPR runs as written or not at all: a token that is neither a word
        // nor a number read whole, or text the typed-line rule would drop, is
        // refused before anything reaches the device, the status query
        // included. Every number form still goes.
        DeviceCase{"SetRadixNumber", {"set", "&H989680"}, {"S", "F=32F0B146SN000001", "S"}, kStatus + "\n", "", 0},
        DeviceCase{"SetUnitGluedOn", {"set", "10MHz"}, {}, "", "unknown word '10MHz'\n", 1},
        // An unset shell variable ("$F") would otherwise send the device's
        // own frequency back through hertz, which need not give its word.
        DeviceCase{"SetEmpty", {"set", ""}, {}, "", "EXPR is empty\n", 1},
        DeviceCase{"SetBlank", {"set", "   "}, {}, "", "EXPR is empty\n", 1},
        DeviceCase{"RefQuotedEmpty", {"ref", "\"\""}, {}, "", "EXPR is empty\n", 1},
        DeviceCase{"DryRunSetEmpty", {"--dry-run", "set", ""}, {}, "", "EXPR is empty\n", 1},
        DeviceCase{"SetUnitApart", {"set", "10 MHz"}, {}, "", "unknown word 'MHz'\n", 1},
        DeviceCase{"SetNoSuchWord", {"set", "1e7 SQRT"}, {}, "", "unknown word 'SQRT'\n", 1},
        DeviceCase{"SetCLanguageHex", {"set", "0x989680"}, {}, "", "unknown word '0x989680'\n", 1},
        DeviceCase{"SetLowerCaseWord", {"set", "10e6 dup"}, {}, "", "unknown word 'dup'\n", 1},
        DeviceCase{"SetControlBytesShownSafely", {"set", "1 \x1b[2J"}, {}, "", "unknown word '?[2J'\n", 1},
        DeviceCase{"SetThousandsCommas", {"set", "10,000,000"}, {}, "",
                   "EXPR ends at its first comma: ',000,000' would be ignored\n", 1},
        DeviceCase{"SetAfterClosingQuote", {"set", "\"5 6\" +"}, {}, "",
                   "EXPR ends at its closing quote: ' +' would be ignored\n", 1},
        DeviceCase{"RefUnit", {"ref", "50255000 Hz"}, {}, "", "unknown word 'Hz'\n", 1},
        DeviceCase{"RefComma", {"ref", "50255000,5"}, {}, "", "EXPR ends at its first comma: ',5' would be ignored\n", 1},
        // An option word where the argument belongs: a usage error.
        DeviceCase{"SetHelp", {"set", "--help"}, {}, "",
                   "fe5680a: 'set' needs its argument EXPR right after it, not the option '--help' (see 'fe5680a "
                   "--help')\n",
                   2},
        DeviceCase{"SetShortHelp", {"set", "-h", "10e6"}, {}, "",
                   "fe5680a: 'set' needs its argument EXPR right after it, not the option '-h' (see 'fe5680a "
                   "--help')\n",
                   2},
        DeviceCase{"SetJson", {"set", "--json"}, {}, "",
                   "fe5680a: 'set' needs its argument EXPR right after it, not the option '--json' (see 'fe5680a "
                   "--help')\n",
                   2},
        DeviceCase{"SetEndOfOptions", {"set", "--"}, {}, "",
                   "fe5680a: 'set' needs its argument EXPR right after it, not the option '--' (see 'fe5680a "
                   "--help')\n",
                   2},
        DeviceCase{"SerialHelp", {"serial", "--help"}, {}, "",
                   "fe5680a: 'serial' needs its argument TEXT right after it, not the option '--help' (see "
                   "'fe5680a --help')\n",
                   2},
        DeviceCase{"StepDryRunAsArgument", {"step", "--dry-run"}, {}, "",
                   "fe5680a: 'step' needs its argument N right after it, not the option '--dry-run' (see 'fe5680a "
                   "--help')\n",
                   2},
        // --dry-run: the status query, then the line the change would send on
        // stdout, and nothing more sent.
        DeviceCase{"DryRunSet", {"--dry-run", "set", "4 +"}, {"S"}, "F=32F0B29CSN000001\n", "", 0},
        DeviceCase{"DryRunStep", {"step", "-1", "--dry-run"}, {"S"}, "F=32F0B145SN000001\n", "", 0},
        DeviceCase{"DryRunRef", {"ref", "REF 10 +", "--dry-run"}, {"S"}, "R=50255010.000000\n", "", 0},
        DeviceCase{"DryRunSerial", {"serial", "SN000002", "--dry-run"}, {"S"}, "F=32F0B146SN000002\n", "", 0},
        DeviceCase{"DryRunStore", {"store", "--dry-run"}, {"S"}, "E\n", "", 0},
        DeviceCase{"DryRunStoreJson", {"store", "--dry-run", "--json"}, {"S"}, "{\"would_send\":\"E\"}\n", "", 0},
        DeviceCase{"DryRunWhatTheWordsPrint", {"set", "5 . 8388608", "--dry-run"}, {"S"}, "F=2ABB5362SN000001\n",
                   " 5 \n", 0},
        // Refusals and checks as without it.
        DeviceCase{"DryRunRefused", {"set", "30e6", "--dry-run"}, {"S"}, "", kWordRange, 1},
        DeviceCase{"DryRunRefRefused", {"ref", "1", "--dry-run"}, {"S"}, "",
                   "Should be in the range of 50255000Hz to 50255100Hz\n", 1},
        DeviceCase{"DryRunFailedLine", {"set", "1 0 /", "--dry-run"}, {"S"}, "", "DIVISION BY ZERO\n", 1},
        DeviceCase{"DryRunUnknownWord", {"set", "10MHz", "--dry-run"}, {}, "", "unknown word '10MHz'\n", 1},
        // Options after the argument.
        DeviceCase{"OptionAfterArgument", {"step", "-1", "--config", "FE5680A.CFG"},
                   {"S", "F=32F0B145SN000001", "S"},
                   "R=50255000.000000Hz F=32F0B145SN000001         9999999.992865 Hz 32F0B145 hex\n", "", 0}),
    CaseName());

// A refused EXPR opens nothing: no port (this one does not exist), no log,
// no configuration file; calc refuses the same way.
TEST_F(CommandMode, RefusedExpressionOpensNothing) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--port", dir_.file("nothing"), "--log", "s.log", "set", "10MHz"},
        std::vector<std::string>{"--log", "s.log", "ref", "REF Hz"},
        std::vector<std::string>{"calc", "1 2 plus"}}) {
    CommandResult result = runCommand(arguments);
    EXPECT_EQ(result.status, ExitStatus::exited(1)) << arguments.back();
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("unknown word '"), std::string::npos) << result.err;
    EXPECT_FALSE(dir_.exists("s.log"));
  }
}

// What EXPR prints never stands on stdout beside the result: --json gives
// one object a JSON reader takes, and the printed text goes to stderr.
TEST_F(CommandMode, StdoutHoldsTheResultAlone) {
  ASSERT_TRUE(device());
  CommandResult result = runCommand({"--json", "set", "5 ."});
  EXPECT_EQ(result.status, ExitStatus::exited(0));
  ASSERT_EQ(linesOf(result.out).size(), 1u) << result.out;
  EXPECT_EQ(parsedJson(linesOf(result.out)[0])["word"], JsonValue(std::string("32F0B146")));  // 5 was printed, the start value on top
  EXPECT_EQ(result.err, " 5 \n");
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=32F0B146SN000001", "S"}));

  // calc: stdout once the line has run to its end (BYE included); a line
  // that fails leaves nothing there.
  struct Case {
    const char* expression;
    std::string out, err;
    int status;
  };
  const Case cases[] = {
      {"5 . 6", " 5 \n 6\n", "", 0},
      {"5 . BYE", " 5 \n", "", 0},
      {"5 . 1 0 /", "", " 5 \nDIVISION BY ZERO\n", 1},
      {"5 . DROP DROP", "", " 5 \nSTACK EMPTY\n", 1},
  };
  for (const Case& c : cases) {
    CommandResult calc = runCommand({"calc", c.expression});
    EXPECT_EQ(calc.out, c.out) << c.expression;
    EXPECT_EQ(calc.err, c.err) << c.expression;
    EXPECT_EQ(calc.status, ExitStatus::exited(c.status)) << c.expression;
  }
}

// With stdout and stderr in one pipe, what a line printed comes before its
// message; and output that could not be written ends the run with 141,
// also when the line ends at once (BYE) or fails after it printed on
// stdout: a calc line that prints past the held-back bound writes as it
// goes, then fails.
TEST_F(CommandMode, PrintedTextComesFirstAndItsLossIsTheStatus) {
  ASSERT_TRUE(device());
  const std::string program = "'" + programPath() + "' ";
  auto shell = [&](const std::string& line) {
    return runCommand({"-c", line + "; echo \"status ${PIPESTATUS[0]}\""}, 20s, "/bin/bash");
  };
  struct Case {
    std::string line;
    std::string out;
  };
  const std::string table = "'200000 0 DO R@ . LOOP 1 0 /'";  // about 1.3 MB
  const Case cases[] = {
      {program + "calc '5 . 1 0 /' 2>&1 | cat", " 5 \nDIVISION BY ZERO\nstatus 1\n"},
      {program + "set '5 . 30e6' 2>&1 | cat", " 5 \n" + kWordRange + "status 1\n"},
      {program + "set '5 . 1 0 /' 2>&1 | cat", " 5 \nDIVISION BY ZERO\nstatus 1\n"},
      {program + "calc " + table + " 2>&1 | tail -n 2", " 199999 \nDIVISION BY ZERO\nstatus 1\n"},
      {program + "calc " + table + " >/dev/full", "status 141\n"},
      {program + "calc '5 . BYE' >/dev/full", "status 141\n"},
      {program + "calc '5 . 6' >/dev/full", "status 141\n"},
      {program + "set '5 . BYE' 2>/dev/full", "status 141\n"},
  };
  for (const Case& c : cases) {
    CommandResult result = shell(c.line);
    EXPECT_EQ(result.out, c.out) << c.line;
    EXPECT_EQ(result.status, ExitStatus::exited(0)) << c.line;
  }
  // Only the status queries of the set lines reached the device.
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "S", "S"}));
}

// A device that reports its word in lower case: a step would count from a
// misread word (~394 kHz away). Command mode takes no such status at all:
// asked three times, it is error 5, with or without --dry-run, and no
// change goes out (the keys refuse the step instead: fault_suite_test.cpp).
TEST_F(CommandMode, StepNeedsTheWordInTheDevicesOwnForm) {
  ASSERT_TRUE(device({"--fault", "lowercase-word"}));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"step", "1"}, std::vector<std::string>{"step", "-1", "--dry-run"},
        std::vector<std::string>{"serial", "SN000002", "--dry-run"}}) {
    CommandResult result = runCommand(arguments);
    EXPECT_EQ(result.status, ExitStatus::exited(5)) << arguments[0];
    EXPECT_EQ(result.out, "") << arguments[0];
    EXPECT_EQ(result.err,
              "Error 5 at pgm-ctr: queryStatus (status reply has no word of 8 digits 0-9 or A-F in characters 23 "
              "to 30: '32f0b146'; \"S\" sent 3 times)\n")
        << arguments[0];
  }
  EXPECT_EQ(simLog(), std::vector<std::string>(9, "S"));
}

// -------------------------------------------------------------------- JSON

// A UTC timestamp as the program writes it, read back; nullopt for any
// other text.
std::optional<std::chrono::system_clock::time_point> utcTime(const JsonValue& value) {
  if (!std::holds_alternative<std::string>(value)) return std::nullopt;
  const std::string& text = std::get<std::string>(value);
  if (!isUtcTimestamp(text)) return std::nullopt;
  std::tm parts{};
  parts.tm_year = std::stoi(text.substr(0, 4)) - 1900;
  parts.tm_mon = std::stoi(text.substr(5, 2)) - 1;
  parts.tm_mday = std::stoi(text.substr(8, 2));
  parts.tm_hour = std::stoi(text.substr(11, 2));
  parts.tm_min = std::stoi(text.substr(14, 2));
  parts.tm_sec = std::stoi(text.substr(17, 2));
  return std::chrono::system_clock::from_time_t(::timegm(&parts)) +
         std::chrono::milliseconds(std::stoi(text.substr(20, 3)));
}

const std::vector<std::string> kJsonMembers = {"time",   "reference_hz", "word",
                                               "serial", "frequency_hz", "second_item"};

// Read back as a script's JSON library would: the time and four members,
// numbers that are the very doubles the program worked with.
TEST_F(CommandMode, JsonReadsBackAsTheDevicesValues) {
  ASSERT_TRUE(device());
  CommandResult status = runCommand({"--json", "status"});
  EXPECT_EQ(status.status, ExitStatus::exited(0));
  EXPECT_EQ(status.err, "");
  ASSERT_EQ(linesOf(status.out).size(), 1u) << status.out;
  std::vector<std::string> order;
  JsonObject object = parsedJson(linesOf(status.out)[0], &order);
  EXPECT_EQ(order, kJsonMembers);
  EXPECT_EQ(object["reference_hz"], JsonValue(50255000.0));
  EXPECT_EQ(object["word"], JsonValue(std::string("32F0B146")));
  EXPECT_EQ(object["serial"], JsonValue(std::string("SN000001")));
  EXPECT_EQ(object["frequency_hz"], JsonValue(frequencyOf(0x32F0B146, 50255000)));
  EXPECT_EQ(object["second_item"], JsonValue(std::string("LOCK=1 TEMP=40.0C VDC=15.0")));

  // After a change, the status the device reports afterwards.
  CommandResult set = runCommand({"ref", "50255055.46875", "--json"});
  EXPECT_EQ(set.status, ExitStatus::exited(0));
  JsonObject after = parsedJson(linesOf(set.out).at(0));
  EXPECT_EQ(after["reference_hz"], JsonValue(50255055.46875));
  EXPECT_EQ(after["frequency_hz"], JsonValue(frequencyOf(0x32F0B146, 50255055.46875)));
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "S", "R=50255055.468750", "S"}));
}

// Every object has a time, first: the UTC time of the status query that
// gave its values, i.e. after a change the query that follows it.
TEST_F(CommandMode, EveryJsonObjectHasTheTimeOfItsStatusQuery) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {{"status"}, {"S"}},
      {{"set", "8388608"}, {"S", "F=2ABB5362SN000001", "S"}},
      {{"word", "32F0B146"}, {"S", "F=32F0B146SN000001", "S"}},
      {{"step", "1"}, {"S", "F=32F0B147SN000001", "S"}},
      {{"ref", "50255010"}, {"S", "R=50255010.000000", "S"}},
      {{"store"}, {"E", "S"}},
      {{"serial", "SN000002"}, {"S", "F=32F0B147SN000002", "S"}},
  };
  // Each reply takes 200 ms: the time of the query after a change lies at
  // least two replies after the start, that of a first query one.
  constexpr auto kDelay = std::chrono::milliseconds(200);
  ASSERT_TRUE(device({"--delay-ms", "200"}));
  std::vector<std::string> heard;
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("--json");
    const auto before = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    CommandResult result = runCommand(arguments);
    const auto after = std::chrono::system_clock::now();
    EXPECT_EQ(result.status, ExitStatus::exited(0)) << c.arguments[0] << result.err;
    ASSERT_EQ(linesOf(result.out).size(), 1u) << result.out;
    std::vector<std::string> order;
    JsonObject object = parsedJson(linesOf(result.out)[0], &order);
    EXPECT_EQ(order, kJsonMembers) << result.out;
    const std::optional<std::chrono::system_clock::time_point> time = utcTime(object["time"]);
    ASSERT_TRUE(time) << result.out;
    EXPECT_GE(*time, before + (c.sent.size() > 1 ? 2 : 1) * kDelay) << c.arguments[0] << ": " << result.out;
    EXPECT_LE(*time, after) << result.out;
    heard.insert(heard.end(), c.sent.begin(), c.sent.end());
    EXPECT_EQ(simLog(), heard) << c.arguments[0];
  }
}

// The device's bytes go into the strings escaped, and come out of a JSON
// reader as they were.
TEST_F(CommandMode, JsonStringsCarryTheDevicesBytes) {
  ASSERT_TRUE(device({"--serial", "A\"\\\x1b]0;x"}));
  CommandResult result = runCommand({"--json", "status"});
  EXPECT_EQ(result.status, ExitStatus::exited(0)) << result.err;
  JsonObject object = parsedJson(linesOf(result.out).at(0));
  EXPECT_EQ(object["serial"], JsonValue(std::string("A\"\\\x1b]0;x")));
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << "a raw escape byte on stdout";
}

// The text line shows the device's bytes as the screen does: what is not
// printable ASCII is "?", so a device cannot send the terminal escapes.
TEST_F(CommandMode, TextStatusShowsOddBytesAsQuestionMarks) {
  ASSERT_TRUE(device({"--serial", "\x1b]0;x\x07"}));
  CommandResult result = runCommand({"status"});
  EXPECT_EQ(result.status, ExitStatus::exited(0)) << result.err;
  EXPECT_EQ(result.out, "R=50255000.000000Hz F=32F0B146?]0;x?          10000000.004566 Hz 32F0B146 hex\n");
}

// ------------------------------------------------------------- repetition

TEST_F(CommandMode, EveryRepeatsTheQueryCountTimes) {
  ASSERT_TRUE(device());
  const auto start = std::chrono::steady_clock::now();
  CommandResult result = runCommand({"status", "--every", "0.1", "--count", "3"});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.status, ExitStatus::exited(0));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "S", "S"}));
  const std::vector<std::string> lines = linesOf(result.out);
  ASSERT_EQ(lines.size(), 3u) << result.out;
  for (const std::string& l : lines) {
    EXPECT_TRUE(isUtcTimestamp(l.substr(0, 24))) << l;
    EXPECT_EQ(l.substr(24), " " + kStatus);
  }
  // In time order, and the waits were waited: two intervals at least.
  EXPECT_LE(lines[0].substr(0, 24), lines[1].substr(0, 24));
  EXPECT_LE(lines[1].substr(0, 24), lines[2].substr(0, 24));
  EXPECT_GE(took, std::chrono::milliseconds(200));
}

TEST_F(CommandMode, EveryWithJsonGivesOneObjectPerLineWithItsTime) {
  ASSERT_TRUE(device());
  CommandResult result = runCommand({"--json", "status", "--every", "0.1", "--count", "2"});
  EXPECT_EQ(result.status, ExitStatus::exited(0));
  const std::vector<std::string> lines = linesOf(result.out);
  ASSERT_EQ(lines.size(), 2u) << result.out;
  for (const std::string& l : lines) {
    std::vector<std::string> order;
    JsonObject object = parsedJson(l, &order);
    EXPECT_EQ(order, kJsonMembers);
    ASSERT_TRUE(std::holds_alternative<std::string>(object["time"])) << l;
    EXPECT_TRUE(isUtcTimestamp(std::get<std::string>(object["time"]))) << l;
    EXPECT_EQ(object["word"], JsonValue(std::string("32F0B146")));
  }
}

// SIGINT or SIGTERM: the line in progress is finished, then status 0.
TEST_F(CommandMode, EveryEndsOnSigintOrSigtermAfterTheLineInProgress) {
  ASSERT_TRUE(device({"--delay-ms", "150"}));
  for (int signal : {SIGINT, SIGTERM}) {
    CommandRun run(dir_, {"status", "--every", "0.05"});
    ASSERT_TRUE(run.waitForOutLines(1));
    // The device takes 150 ms per reply, so the signal most likely comes
    // while a query is on the line.
    run.signal(signal);
    EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0)) << signal << run.dump();
    EXPECT_EQ(run.err(), "");
    const std::vector<std::string> lines = linesOf(run.out());
    ASSERT_GE(lines.size(), 1u);
    EXPECT_TRUE(run.out().ends_with(" hex\n")) << run.dump();
    for (const std::string& l : lines) EXPECT_TRUE(l.ends_with(kStatus)) << l;
    // Every query the device heard has its line: none was cut off.
    EXPECT_EQ(simLog().size(), lines.size()) << run.dump();
    sim_->stop();
    dir_.remove("sim.log");
    ASSERT_TRUE(startSimulator({"--delay-ms", "150"}));
  }
}

// A SIGINT that the caller ignores (as a shell does for the jobs it starts
// in the background of a script) stays ignored: a Ctrl-C meant for the
// foreground does not end a logger; SIGTERM still does.
TEST_F(CommandMode, EveryKeepsAnIgnoredSigintIgnored) {
  ASSERT_TRUE(device());
  CommandRun run(dir_, {"-c", "trap '' INT; exec '" + programPath() + "' status --every 0.05"}, "/bin/bash");
  ASSERT_TRUE(run.waitForOutLines(1)) << run.dump();
  run.signal(SIGINT);
  const std::size_t seen = linesOf(run.out()).size();
  EXPECT_TRUE(run.waitForOutLines(seen + 3)) << run.dump();
  run.signal(SIGTERM);
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.dump();
  EXPECT_EQ(run.err(), "");
}

// Milliseconds since midnight of a line's timestamp.
long millisOfDay(const std::string& line) {
  auto field = [&](std::size_t at, std::size_t size) { return std::stol(line.substr(at, size)); };
  return ((field(11, 2) * 60 + field(14, 2)) * 60 + field(17, 2)) * 1000 + field(20, 3);
}

// Stopped (SIGSTOP, or Ctrl-Z in a shell) in the middle of a query, past
// its next slot, and continued: the query in progress ends, the slots that
// passed meanwhile are skipped (no second query at once to catch up), and
// the next one is where the grid of the start put it, start + 3 × 1 s:
// lateness does not shift the queries after it.
TEST_F(CommandMode, EveryKeepsItsGridAfterAStopDuringAQuery) {
  ASSERT_TRUE(device({"--delay-ms", "300"}));
  CommandRun run(dir_, {"status", "--every", "1", "--count", "3"});
  ASSERT_TRUE(run.waitForOutLines(1));  // 0.3 s: the first reply came
  std::this_thread::sleep_for(800ms);   // 1.1 s: the second query waits for its reply
  run.signal(SIGSTOP);
  std::this_thread::sleep_for(1500ms);  // 2.6 s: past the slot at 2 s
  run.signal(SIGCONT);
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.dump();
  const std::vector<std::string> lines = linesOf(run.out());
  ASSERT_EQ(lines.size(), 3u) << run.dump();
  auto since = [&](std::size_t from, std::size_t to) {
    long gap = millisOfDay(lines[to]) - millisOfDay(lines[from]);
    return gap < 0 ? gap + 24L * 60 * 60 * 1000 : gap;  // across midnight
  };
  // Each line is printed 0.3 s after its query was sent: the third query
  // went at 3 s (catching up would have sent it at once, at 2.6 s).
  EXPECT_GE(since(1, 2), 450) << run.dump();
  EXPECT_NEAR(static_cast<double>(since(0, 2)), 3000.0, 200.0) << run.dump();
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "S", "S"}));
}

// A reader that goes away (as "| head -1" does) ends the repetition, with
// the status a shell reports for a program that SIGPIPE ended.
TEST_F(CommandMode, EveryEndsWhenStdoutGoesAway) {
  ASSERT_TRUE(device());
  const std::string program = programPath();
  CommandResult result = runCommand(
      {"-c", "'" + program + "' status --every 0.05 | head -n 1; echo \"status ${PIPESTATUS[0]}\""}, 10s,
      "/bin/bash");
  EXPECT_EQ(result.status, ExitStatus::exited(0));
  EXPECT_EQ(result.out.substr(25), kStatus + "\nstatus 141\n") << result.out;
  EXPECT_EQ(result.err, "");
}

// Output that cannot be written is no success, for the informational
// options as for the commands: a script must not take a lost result for one.
TEST_F(CommandMode, OutputThatCannotBeWrittenIsNoSuccess) {
  ASSERT_TRUE(device());
  const std::string program = programPath();
  for (const char* arguments : {"--help", "--version", "status", "calc '1 2 +'"}) {
    CommandResult result = runCommand(
        {"-c", "'" + program + "' " + arguments + " >/dev/full; echo \"status $?\""}, 10s, "/bin/bash");
    EXPECT_EQ(result.status, ExitStatus::exited(0)) << arguments;
    EXPECT_EQ(result.out, "status 141\n") << arguments;
  }
}

// A line that prints for ever, with nobody left to read it: the lost
// output stops the line, as a break would, and the run ends with 141;
// nothing is sent after the status query. calc prints on stdout (held back
// up to its bound, then as it comes), set on stderr.
TEST_F(CommandMode, RunawayLoopThatPrintsEndsWhenStdoutGoesAway) {
  ASSERT_TRUE(device());
  const std::string program = programPath();
  for (const char* command : {"calc", "set"}) {
    const bool calc = command == std::string("calc");
    for (const char* out : calc ? std::vector<const char*>{">/dev/full", "| head -n 2 >/dev/null"}
                                : std::vector<const char*>{"2>/dev/full", "2>&1 >/dev/null | head -n 2 >/dev/null"}) {
      const std::size_t heard = simLog().size();
      CommandResult result = runCommand({"-c", "'" + program + "' " + command + " 'BEGIN 1 . 1 UNTIL' " + out +
                                                   "; echo \"status ${PIPESTATUS[0]}\""},
                                        5s, "/bin/bash");
      EXPECT_EQ(result.status, ExitStatus::exited(0)) << command << out;
      EXPECT_EQ(result.out, "status 141\n") << command << out;
      const std::vector<std::string> log = simLog();
      EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(heard), log.end()),
                command == std::string("set") ? std::vector<std::string>{"S"} : std::vector<std::string>{})
          << command << out;
    }
  }
}

// ------------------------------------------------- port and configuration

TEST_F(CommandMode, PortPathNeedsNoConfigurationFile) {
  ASSERT_TRUE(startSimulator({}, "ttyFE"));
  ASSERT_FALSE(dir_.exists("FE5680A.CFG"));
  CommandResult result = runCommand({"--port", sim_->linkPath(), "status"});
  EXPECT_EQ(result.status, ExitStatus::exited(0)) << result.err;
  EXPECT_EQ(result.out, kStatus + "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(simLog(), std::vector<std::string>{"S"});
}

TEST_F(CommandMode, PortPathIsCheckedAsTheConfiguredPortIs) {
  dir_.write("not-a-port", "text\n");
  CommandResult file = runCommand({"--port", dir_.file("not-a-port"), "status"});
  EXPECT_EQ(file.status, ExitStatus::exited(68));
  EXPECT_EQ(file.out, "");
  EXPECT_EQ(file.err, "Error 68 at pgm-ctr: openDeviceLink (" + dir_.file("not-a-port") +
                          ": not a serial port (not a terminal))\n");

  CommandResult missing = runCommand({"--port", dir_.file("nowhere"), "status"});
  EXPECT_EQ(missing.status, ExitStatus::exited(68));
  EXPECT_EQ(missing.err,
            "Error 68 at pgm-ctr: openDeviceLink (" + dir_.file("nowhere") + ": No such file or directory)\n");
}

// The port lock holds against command mode too: a command never talks to
// a device the interactive program is using.
TEST_F(CommandMode, PortInUseIsRefused) {
  ASSERT_TRUE(startUp());
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"status"}, std::vector<std::string>{"--port", sim_->linkPath(), "store"}}) {
    CommandResult result = runCommand(arguments);
    EXPECT_EQ(result.status, ExitStatus::exited(68));
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("Error 68 at pgm-ctr: openDeviceLink (")) << result.err;
    EXPECT_NE(result.err.find("in use by another program: process " + std::to_string(program_->pid()) +
                              " (fe5680a))\n"),
              std::string::npos)
        << result.err;
  }
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=32F0B146SN000001", "S"}));
}

TEST_F(CommandMode, ConfigurationFileOptionAndItsAbsence) {
  ASSERT_TRUE(startSimulator());
  // Without FE5680A.CFG and without --port: error 53, as at start-up.
  // The error line, then what to do: command mode needs only the port; and
  // what the file would hold.
  const std::string hint =
      "Name the port with --port (e.g. --port /dev/ttyUSB0), or a configuration file with --config FILE.\n"
      "A configuration file holds the port and then the frequency in Hz, for example:\n"
      "  COM1\n"
      "  10000000\n";
  CommandResult none = runCommand({"status"});
  EXPECT_EQ(none.status, ExitStatus::exited(53));
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "Error 53 at pgm-ctr: startDeviceLink (FE5680A.CFG: No such file or directory)\n" + hint);

  // Command mode reads only the port: a file without a frequency will do.
  dir_.write("lab.cfg", "com1\r\n");
  CommandResult other = runCommand({"--config", "lab.cfg", "status"});
  EXPECT_EQ(other.status, ExitStatus::exited(0)) << other.err;
  EXPECT_EQ(other.out, kStatus + "\n");

  CommandResult missing = runCommand({"--config", "missing.cfg", "status"});
  EXPECT_EQ(missing.status, ExitStatus::exited(53));
  EXPECT_EQ(missing.err, "Error 53 at pgm-ctr: startDeviceLink (missing.cfg: No such file or directory)\n" + hint);
  EXPECT_EQ(simLog(), std::vector<std::string>{"S"});
}

// A port the user may not open: the error line as it always was, then which
// group may open it and how to join it. Run as a user without that group
// (nobody), which only root can arrange.
TEST_F(CommandMode, PermissionDeniedNamesTheGroupAndHowToJoinIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  ASSERT_TRUE(startSimulator());
  char target[4096];
  const ssize_t size = ::readlink(sim_->linkPath().c_str(), target, sizeof target - 1);
  ASSERT_GT(size, 0);
  const std::string pty(target, static_cast<std::size_t>(size));
  // The simulator's own pseudo-terminal, given to a group as udev gives a
  // serial adapter to dialout; 20 is dialout on Debian.
  ASSERT_EQ(::chown(pty.c_str(), 0, 20), 0);
  ASSERT_EQ(::chmod(pty.c_str(), 0660), 0);
  const std::string asNobody = "exec setpriv --reuid=65534 --regid=65534 --clear-groups -- '" + programPath() + "' ";
  CommandResult result = runCommand({"-c", asNobody + "--port " + pty + " status"}, 10s, "/bin/bash");
  EXPECT_EQ(result.status, ExitStatus::exited(68)) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error 68 at pgm-ctr: openDeviceLink (" + pty + ": Permission denied)\n"
                        "The group dialout may use " + pty + "; to join it:\n"
                        "  sudo usermod -aG dialout $USER\n"
                        "then log out and in again (a group counts from the next login).\n");
  // Through a COM1 link the hint names the device it leads to.
  dir_.write("FE5680A.CFG", "COM1\r\n");
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir_.file("FE5680A.CFG").c_str(), 0644), 0);
  CommandResult linked = runCommand({"-c", asNobody + "store"}, 10s, "/bin/bash");
  EXPECT_EQ(linked.status, ExitStatus::exited(68)) << linked.err;
  EXPECT_EQ(linked.err, "Error 68 at pgm-ctr: openDeviceLink (COM1 -> " + pty + ": Permission denied)\n"
                        "The group dialout may use " + pty + "; to join it:\n"
                        "  sudo usermod -aG dialout $USER\n"
                        "then log out and in again (a group counts from the next login).\n");
  // A port that only its owner may open: joining a group is no remedy.
  ASSERT_EQ(::chmod(pty.c_str(), 0600), 0);
  CommandResult owned = runCommand({"-c", asNobody + "--port " + pty + " status"}, 10s, "/bin/bash");
  EXPECT_EQ(owned.status, ExitStatus::exited(68)) << owned.err;
  EXPECT_EQ(owned.err, "Error 68 at pgm-ctr: openDeviceLink (" + pty + ": Permission denied)\n"
                       "Only its owner may use " + pty + ": a udev rule can give it a group\n"
                       "such as dialout (see udev(7)).\n");
  EXPECT_EQ(simLog(), std::vector<std::string>{});
}

// The interactive program's fatal errors, on stderr, with their numbers.
TEST_F(CommandMode, FatalErrorsEndWithTheErrorNumber) {
  ASSERT_TRUE(device({"--fault", "silent"}));
  CommandResult result = runCommand({"set", "10e6"});
  EXPECT_EQ(result.status, ExitStatus::exited(24));
  EXPECT_EQ(result.out, "");
  // The port as configured and where it led, as the interactive program says it.
  EXPECT_TRUE(result.err.starts_with("Error 24 at pgm-ctr: queryStatus (COM1 -> /dev/pts/")) << result.err;
  // Then what to check, as in the interactive program.
  const std::string hint =
      "Check that the device has power and has warmed up, the cable (transmit and receive\n"
      "crossed, ground) and the port name; the line runs at 9600 baud, 8N1.\n"
      "--log FILE records what came from the device, if anything.\n";
  EXPECT_TRUE(result.err.ends_with(": no answer from the device for 2 seconds)\n" + hint))
      << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 4) << result.err;
  EXPECT_EQ(simLog(), std::vector<std::string>{"S"});
}

// ------------------------------------------------------------ session log

TEST_F(CommandMode, LogHoldsEveryLineSentAndEveryItemReceived) {
  ASSERT_TRUE(device());
  dir_.write("session.log", "an earlier line\n");
  CommandResult result = runCommand({"--log", "session.log", "set", "8388608"});
  EXPECT_EQ(result.status, ExitStatus::exited(0)) << result.err;
  const std::vector<std::string> expected = {
      "> S",
      "< R=50255000.000000Hz F=32F0B146SN000001",
      "< LOCK=1 TEMP=40.0C VDC=15.0",
      "> F=2ABB5362SN000001",
      "< OK",
      "> S",
      "< R=50255000.000000Hz F=2ABB5362SN000001",
      "< LOCK=1 TEMP=40.0C VDC=15.0",
  };
  std::vector<std::string> lines = linesOf(dir_.read("session.log"));
  ASSERT_EQ(lines.size(), expected.size() + 1) << dir_.read("session.log");
  EXPECT_EQ(lines[0], "an earlier line");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string& line = lines[i + 1];
    EXPECT_TRUE(isUtcTimestamp(line.substr(0, 24))) << line;
    EXPECT_EQ(line.substr(24), " " + expected[i]);
  }

  // A second run appends.
  CommandResult again = runCommand({"--log", "session.log", "store"});
  EXPECT_EQ(again.status, ExitStatus::exited(0));
  lines = linesOf(dir_.read("session.log"));
  ASSERT_EQ(lines.size(), expected.size() + 1 + 5);
  EXPECT_EQ(lines[expected.size() + 1].substr(24), " > E");
}

TEST_F(CommandMode, LogEscapesTheBytesOutsidePrintableAscii) {
  ASSERT_TRUE(device({"--serial", "\x1b[31m\\"}));
  CommandResult result = runCommand({"--log", "session.log", "status"});
  EXPECT_EQ(result.status, ExitStatus::exited(0)) << result.err;
  const std::vector<std::string> lines = linesOf(dir_.read("session.log"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].substr(24), " < R=50255000.000000Hz F=32F0B146\\x1b[31m\\\\  ");
}

// A log that cannot be opened ends the program before anything is sent.
TEST_F(CommandMode, LogThatCannotBeOpenedSendsNothing) {
  ASSERT_TRUE(device());
  for (const std::string& name : {std::string("no-such-dir/s.log"), dir_.path()}) {
    CommandResult result = runCommand({"--log", name, "step", "1"});
    EXPECT_EQ(result.status, ExitStatus::exited(75)) << name;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("Error 75 at pgm-ctr: openSessionLog (" + name + ": ")) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
  EXPECT_EQ(simLog(), std::vector<std::string>{});
}

// A FIFO as the log: with nobody reading it, opening it would wait for ever,
// so it is refused at once and nothing is sent; with a reader it takes the
// lines as a file does.
TEST_F(CommandMode, LogAtAFifoNeedsAReader) {
  ASSERT_TRUE(device());
  ASSERT_EQ(::mkfifo(dir_.file("log.fifo").c_str(), 0600), 0);
  CommandResult unread = runCommand({"--log", "log.fifo", "status"}, 3s);
  EXPECT_EQ(unread.status, ExitStatus::exited(75)) << unread.err;
  EXPECT_EQ(unread.out, "");
  EXPECT_TRUE(unread.err.starts_with("Error 75 at pgm-ctr: openSessionLog (log.fifo: ")) << unread.err;
  EXPECT_EQ(simLog(), std::vector<std::string>{});

  const int reader = ::open(dir_.file("log.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  CommandResult read = runCommand({"--log", "log.fifo", "status"}, 3s);
  EXPECT_EQ(read.status, ExitStatus::exited(0)) << read.err;
  EXPECT_EQ(read.out, kStatus + "\n");
  char bytes[4096];
  const ssize_t n = ::read(reader, bytes, sizeof bytes);
  ::close(reader);
  ASSERT_GT(n, 0);
  const std::vector<std::string> lines = linesOf(std::string(bytes, static_cast<std::size_t>(n)));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(24), " > S");
  EXPECT_EQ(simLog(), std::vector<std::string>{"S"});
}

// The port itself named as the log (a slip of the keyboard) would send the
// log's lines to the device, and the program's own terminal would get them
// drawn across its screen: a terminal is never a log.
TEST_F(CommandMode, LogIsNeverATerminal) {
  ASSERT_TRUE(device());
  CommandResult result = runCommand({"--log", "COM1", "status"}, 5s);
  EXPECT_EQ(result.status, ExitStatus::exited(75)) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("Error 75 at pgm-ctr: openSessionLog (COM1: ")) << result.err;
  EXPECT_EQ(simLog(), std::vector<std::string>{});

  ProgramOptions options;
  options.arguments = {"--log", "/dev/tty", "status"};
  Program& program = startProgram(options);
  EXPECT_EQ(program.waitForExit(), ExitStatus::exited(75)) << program.dump();
  EXPECT_EQ(program.output(),
            "Error 75 at pgm-ctr: openSessionLog (/dev/tty: the program's own terminal)\r\n");
  EXPECT_EQ(simLog(), std::vector<std::string>{});
}

// ------------------------------------------------- command mode on a terminal

// Started from a terminal, command mode still draws nothing: no screen
// clear, no colours, no cursor moves, no raw mode; just the line.
TEST_F(CommandMode, OnATerminalPrintsOnlyItsLine) {
  ASSERT_TRUE(device());
  ProgramOptions options;
  options.arguments = {"status"};
  Program& program = startProgram(options);
  EXPECT_EQ(program.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(program.output(), kStatus + "\r\n");
  EXPECT_EQ(program.termiosAfter(), program.termiosBefore());
  EXPECT_EQ(simLog(), std::vector<std::string>{"S"});
}

// ------------------------------------------------ the interactive program

// Options do not change the interactive program: it shows byte for byte the
// same as without them.
TEST_F(CommandMode, InteractiveProgramIsTheSameWithOrWithoutOptions) {
  std::vector<std::string> outputs;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--config", "FE5680A.CFG"},
        std::vector<std::string>{"--"}}) {
    ASSERT_TRUE(device());
    ProgramOptions options;
    options.arguments = arguments;
    options.input = Input::Pipe;
    options.input_bytes = "SQ";
    Program& program = startProgram(options);
    EXPECT_EQ(program.waitForExit(), ExitStatus::exited(0)) << program.dump();
    outputs.push_back(program.output());
    EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=32F0B146SN000001", "S", "S"}));
    program_.reset();
    sim_->stop();
    sim_.reset();
    dir_.remove("sim.log");
  }
  EXPECT_EQ(outputs[1], outputs[0]);
  EXPECT_EQ(outputs[2], outputs[0]);
}

// --port: the interactive program still takes its start-up frequency from
// FE5680A.CFG, whose port item is read but not checked.
TEST_F(CommandMode, InteractiveProgramWithPortAndLog) {
  writeConfig("XXXX\r\n8388608\r\n");
  ASSERT_TRUE(startSimulator({}, "ttyFE"));
  ProgramOptions options;
  options.arguments = {"--port", sim_->linkPath(), "--log", "session.log"};
  options.input = Input::Pipe;
  options.input_bytes = "Q";
  Program& program = startProgram(options);
  EXPECT_EQ(program.waitForExit(), ExitStatus::exited(0)) << program.dump();
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=2ABB5362SN000001", "S"}));
  EXPECT_TRUE(program.screen().contains(" R=50255000.000000Hz F=2ABB5362SN000001")) << program.dump();
  const std::vector<std::string> log = linesOf(dir_.read("session.log"));
  ASSERT_EQ(log.size(), 8u) << dir_.read("session.log");
  EXPECT_EQ(log[0].substr(24), " > S");
  EXPECT_EQ(log[3].substr(24), " > F=2ABB5362SN000001");
  EXPECT_EQ(log[4].substr(24), " < OK");
}

// The interactive program with --config, and with a log it cannot open:
// error 75 as the title screen's next line, before anything is sent.
TEST_F(CommandMode, InteractiveProgramWithConfigAndAnUnopenableLog) {
  dir_.write("lab.cfg", "COM1\r\n8388608\r\n");
  ASSERT_TRUE(startSimulator());
  {
    ProgramOptions options;
    options.arguments = {"--config", "lab.cfg"};
    options.input = Input::Pipe;
    options.input_bytes = "Q";
    Program& program = startProgram(options);
    EXPECT_EQ(program.waitForExit(), ExitStatus::exited(0)) << program.dump();
    EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=2ABB5362SN000001", "S"}));
  }
  ProgramOptions options;
  options.arguments = {"--config", "lab.cfg", "--log", dir_.path()};
  options.input = Input::Pipe;
  options.input_bytes = "Q";
  Program& program = startProgram(options);
  EXPECT_EQ(program.waitForExit(), ExitStatus::exited(75)) << program.dump();
  EXPECT_TRUE(program.screen().contains("Error 75 at pgm-ctr: openSessionLog (" + dir_.path() + ": Is a directory)"))
      << program.dump();
  EXPECT_EQ(simLog().size(), 3u);
}

// The interactive program shows the same hint, below the error line, which
// stays first and as it is.
TEST_F(CommandMode, InteractiveProgramShowsThePermissionHintBelowTheErrorLine) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  ASSERT_TRUE(device());
  char target[4096];
  const ssize_t size = ::readlink(sim_->linkPath().c_str(), target, sizeof target - 1);
  ASSERT_GT(size, 0);
  const std::string pty(target, static_cast<std::size_t>(size));
  ASSERT_EQ(::chown(pty.c_str(), 0, 20), 0);  // dialout
  ASSERT_EQ(::chmod(pty.c_str(), 0660), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir_.file("FE5680A.CFG").c_str(), 0644), 0);
  ProgramOptions options;
  options.path = "/usr/bin/setpriv";
  options.arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", "--", programPath()};
  Program& program = startProgram(options);
  EXPECT_EQ(program.waitForExit(), ExitStatus::exited(68)) << program.dump();
  const std::optional<int> row = program.screen().findRowStartingWith("Error 68 at pgm-ctr: ");
  ASSERT_TRUE(row) << program.dump();
  EXPECT_EQ(program.row(*row), "Error 68 at pgm-ctr: openDeviceLink (COM1 -> " + pty + ": Permission denied)");
  EXPECT_EQ(program.row(*row + 1), "The group dialout may use " + pty + "; to join it:");
  EXPECT_EQ(program.row(*row + 2), "  sudo usermod -aG dialout $USER");
  EXPECT_EQ(program.row(*row + 3), "then log out and in again (a group counts from the next login).");
  EXPECT_EQ(simLog(), std::vector<std::string>{});
}

// ------------------------------------------------------------ usage errors

struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string reason;
  friend void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }
};

class UsageErrors : public CommandMode, public ::testing::WithParamInterface<UsageCase> {};

// One line with the reason and the hint on stderr, status 2, nothing on
// stdout, and nothing opened: the simulator hears nothing, no log is made,
// and the missing FE5680A.CFG is never looked for.
TEST_P(UsageErrors, OneLineOnStderrAndNothingOpened) {
  const UsageCase& c = GetParam();
  ASSERT_TRUE(startSimulator());
  std::vector<std::string> arguments = {"--port", sim_->linkPath(), "--log", "session.log"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  CommandResult result = runCommand(arguments);
  EXPECT_EQ(result.status, ExitStatus::exited(2));
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "fe5680a: " + c.reason + " (see 'fe5680a --help')\n");
  EXPECT_EQ(simLog(), std::vector<std::string>{});
  EXPECT_FALSE(dir_.exists("session.log"));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageErrors,
    ::testing::Values(UsageCase{"UnknownCommand", {"frobnicate"}, "unknown command 'frobnicate'"},
                      UsageCase{"EmptyCommandWord", {""}, "the command word is empty"},
                      UsageCase{"UnknownOption", {"status", "--colour"}, "unknown option '--colour'"},
                      UsageCase{"MissingArgument", {"set"}, "'set' needs its argument EXPR"},
                      UsageCase{"ExtraArgument", {"store", "now"}, "unexpected argument 'now'"},
                      UsageCase{"StepNotWhole", {"step", "1.5"},
                                "'step' needs a whole number, such as 10 or -1, not '1.5'"},
                      UsageCase{"CountWithoutEvery", {"status", "--count", "3"}, "--count goes only with --every"},
                      UsageCase{"EveryWithSet", {"set", "1", "--every", "1"}, "--every goes only with 'status'"},
                      UsageCase{"OptionWithoutValue", {"status", "--every"}, "option '--every' needs a value"},
                      // What was typed is quoted with its control and non-ASCII
                      // bytes as "?": an escape sequence never reaches the terminal.
                      UsageCase{"CommandWithEscapeSequence", {"\x1b]0;T\x07"}, "unknown command '?]0;T?'"},
                      UsageCase{"OptionWithEscapeSequence", {"status", "--\x1b[2J\xc3\xa9"},
                                "unknown option '--?[2J?\?'"},
                      UsageCase{"StepWithEscapeSequence", {"step", "1\x1b[2J"},
                                "'step' needs a whole number, such as 10 or -1, not '1?[2J'"}),
    CaseName());

// ------------------------------------------------------- help and version

TEST_F(CommandMode, HelpPrintsTheUsageOnStdout) {
  CommandResult result = runCommand({"--help"});
  // Last, where to report problems: the project's address.
  EXPECT_TRUE(result.out.ends_with("\n\nReport problems to " + std::string(FE5680A_CONTACT_NAME) + " <" +
                                   FE5680A_CONTACT_EMAIL + ">.\n"))
      << result.out;
  EXPECT_EQ(runCommand({"-h"}).out, result.out);
  EXPECT_EQ(result.status, ExitStatus::exited(0));
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.out.starts_with("Usage: fe5680a [OPTION...]\n       fe5680a [OPTION...] COMMAND [ARGUMENT]\n"))
      << result.out;
  for (const char* word : {"status", "set EXPR", "word HEX", "step N", "ref EXPR", "store", "serial TEXT", "calc EXPR",
                           "--port PATH", "--config FILE", "--log FILE", "--json", "--every SECONDS",
                           "--count N", "-h, --help", "-V, --version"}) {
    EXPECT_NE(result.out.find(word), std::string::npos) << word;
  }
  // After a command too: nothing runs.
  CommandResult after = runCommand({"status", "--help"});
  EXPECT_EQ(after.status, ExitStatus::exited(0));
  EXPECT_EQ(after.out, result.out);
}

// The version, then the copyright and the licence as LICENSE words them.
TEST_F(CommandMode, VersionPrintsNameVersionCopyrightAndLicence) {
  std::string readme = FE5680A_README;
  std::ifstream licenceFile(readme.substr(0, readme.rfind('/') + 1) + "LICENSE");
  std::string licenceName;
  std::getline(licenceFile, licenceName);
  std::string copyright;
  while (std::getline(licenceFile, copyright) && !copyright.starts_with("Copyright ")) {
  }
  ASSERT_TRUE(copyright.starts_with("Copyright ")) << "LICENSE has no copyright line";
  for (const char* option : {"--version", "-V"}) {
    CommandResult result = runCommand({option});
    EXPECT_EQ(result.status, ExitStatus::exited(0));
    EXPECT_EQ(result.out, std::string("fe5680a ") + FE5680A_VERSION + "\n" + copyright + "\n" + licenceName +
                              ": free software; you may change and pass it on under its terms.\n"
                              "There is NO WARRANTY, to the extent permitted by law.\n")
        << option;
    EXPECT_EQ(result.err, "");
  }
}

// What calc prints, handed to step by the shell, " 1" with its blank.
TEST_F(CommandMode, StepTakesWhatCalcPrints) {
  ASSERT_TRUE(device());
  const std::string program = "'" + programPath() + "'";
  CommandResult result =
      runCommand({"-c", program + " step \"$(" + program + " calc '2 1 -')\" && " + program +
                            " step \"$(" + program + " calc '0 2 -')\""},
                 10s, "/bin/bash");
  EXPECT_EQ(result.status, ExitStatus::exited(0)) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=32F0B147SN000001", "S", "S", "F=32F0B145SN000001", "S"}));
}

// A backup is the JSON status; the restore gives the device its word,
// reference and serial field back exactly, with no round trip through
// hertz: the very word digits go out.
TEST_F(CommandMode, BackupAndRestoreGiveTheDeviceItsStateBack) {
  ASSERT_TRUE(device({"--word", "1234ABCD", "--reference", "50255055.468750", "--serial", "AB CD"}));
  const std::string program = "'" + programPath() + "'";
  CommandResult backup = runCommand({"-c", program + " --json status >backup.json"}, 10s, "/bin/bash");
  ASSERT_EQ(backup.status, ExitStatus::exited(0)) << backup.err;
  ASSERT_EQ(runCommand({"ref", "50255000"}).status, ExitStatus::exited(0));
  ASSERT_EQ(runCommand({"set", "10e6"}).status, ExitStatus::exited(0));
  ASSERT_EQ(runCommand({"serial", "SN000009"}).status, ExitStatus::exited(0));
  const std::size_t beforeRestore = simLog().size();
  CommandResult restore = runCommand(
      {"-c", program + " ref \"$(jq -r .reference_hz backup.json)\" >/dev/null && " + program +
                 " serial \"\\\"$(jq -r .serial backup.json)\\\"\" >/dev/null && " + program +
                 " word \"$(jq -r .word backup.json)\""},
      10s, "/bin/bash");
  EXPECT_EQ(restore.status, ExitStatus::exited(0)) << restore.err;
  EXPECT_EQ(restore.out,
            "R=50255055.468750Hz F=1234ABCDAB CD            3573948.432791 Hz 1234ABCD hex\n");
  const std::vector<std::string> log = simLog();
  EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(beforeRestore), log.end()),
            (std::vector<std::string>{"S", "R=50255055.468750", "S", "S", "F=32F0B146AB CD   ", "S", "S",
                                      "F=1234ABCDAB CD   ", "S"}));
}

// -------------------------------------------------------------------- calc

struct CalcCase {
  const char* name;
  std::string expression;
  std::string out;
  std::string err;
  int status;
  friend void PrintTo(const CalcCase& c, std::ostream* out) { *out << c.name; }
};

class Calc : public CommandMode, public ::testing::WithParamInterface<CalcCase> {};

// No FE5680A.CFG and no port: calc needs neither.
TEST_P(Calc, NeedsNoDeviceAndNoConfigurationFile) {
  const CalcCase& c = GetParam();
  CommandResult result = runCommand({"calc", c.expression});
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.status, ExitStatus::exited(c.status));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Calc,
    ::testing::Values(CalcCase{"Sum", "1 2 +", " 3\n", "", 0},
                      CalcCase{"StartsWithZero", "", " 0\n", "", 0},
                      CalcCase{"NegativeArgument", "-7", "-7\n", "", 0},
                      CalcCase{"PrintingWords", "2 SQR . 3 .", " 1.4142135623731 \n 3 \n 0\n", "", 0},
                      CalcCase{"StackEmpty", "DROP DROP", "", "STACK EMPTY\n", 1},
                      CalcCase{"DivisionByZero", "1 0 /", "", "DIVISION BY ZERO\n", 1},
                      CalcCase{"Bye", "1 . BYE", " 1 \n", "", 0}),
    CaseName());

}  // namespace
}  // namespace e2e
