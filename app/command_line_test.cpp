#include "app/command_line.h"

#include "app/version.h"
#include "platform/system_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace app {
namespace {

using Action = CommandLine::Action;

// The by-value vector lets a test write the words as a braced list, as in parse({command, option,
// "5"}). The program's name is not among the words: an empty list is a bare start and parses as a
// run without a command.
std::variant<CommandLine, UsageError> parse(std::vector<std::string> words) {
  return parseCommandLine(words);
}

// What a successful parse gave, as one comparable text, so that a table row
// names every field that matters and a stray field shows in the failure.
std::string summary(const CommandLine& line) {
  std::string out;
  out += line.action == Action::Help ? "help" : line.action == Action::Version ? "version" : "run";
  out += " cmd=";
  for (const CommandRow& row : kCommandRows) {
    if (row.command == line.command) out += row.word;
  }
  if (line.command == Command::None) out += "-";
  out += " arg=[" + line.argument + "]";
  if (line.command == Command::Step) out += " steps=" + std::to_string(line.steps);
  if (line.command == Command::Calibrate) {
    char hz[40];
    std::snprintf(hz, sizeof hz, "%.17g", line.measuredHz);
    out += std::string(" hz=") + hz;
  }
  if (line.command == Command::Word) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(line.word));
    out += std::string(" word=") + hex;
  }
  if (line.portPath) out += " port=" + *line.portPath;
  if (line.configFile) out += " config=" + *line.configFile;
  if (line.logFile) out += " log=" + *line.logFile;
  if (line.json) out += " json";
  if (line.dryRun) out += " dry-run";
  if (line.everySeconds) out += " every=" + std::to_string(*line.everySeconds);
  if (line.count) out += " count=" + std::to_string(*line.count);
  if (line.keepFrequency) out += " keep-frequency";
  return out;
}

// The words of a case for failure messages, long ones cut.
std::string shownWords(const std::vector<std::string>& words) {
  std::string shown;
  // The brackets keep an empty word visible as [] and show blanks at either end. The cut at 20
  // characters is for rows such as those with 256-character arguments, which would bury the
  // message.
  for (const std::string& w : words) {
    shown += '[';
    shown.append(w, 0, std::min<std::size_t>(w.size(), 20));
    shown += "] ";
  }
  return shown;
}

// One row: the words as typed, and the exact text summary must give for them.
struct Accepted {
  std::vector<std::string> words;
  std::string parsed;
};

TEST(CommandLine, AcceptedLines) {
  const Accepted cases[] = {
      {{}, "run cmd=- arg=[]"},
      {{"status"}, "run cmd=status arg=[]"},
      {{"set", "10e6"}, "run cmd=set arg=[10e6]"},
      {{"set", "4 +"}, "run cmd=set arg=[4 +]"},
      {{"ref", "REF .5 +"}, "run cmd=ref arg=[REF .5 +]"},
      {{"store"}, "run cmd=store arg=[]"},
      {{"serial", "SN000002"}, "run cmd=serial arg=[SN000002]"},
      {{"serial", ""}, "run cmd=serial arg=[]"},
      {{"calc", "1 2 +"}, "run cmd=calc arg=[1 2 +]"},
      {{"calc", ""}, "run cmd=calc arg=[]"},
      // The word after the command is its argument, whatever it looks like.
      {{"step", "-1"}, "run cmd=step arg=[-1] steps=-1"},
      {{"step", "+12"}, "run cmd=step arg=[+12] steps=12"},
      {{"step", "0"}, "run cmd=step arg=[0] steps=0"},
      // Blanks around N, as "$(fe5680a calc 1)" gives " 1".
      {{"step", " 1"}, "run cmd=step arg=[ 1] steps=1"},
      {{"step", "\t-3  "}, "run cmd=step arg=[\t-3  ] steps=-3"},
      {{"step", " +7\t"}, "run cmd=step arg=[ +7\t] steps=7"},
      // word: 8 hex digits in either case; the range is refused later,
      // after the status query, as set refuses it.
      {{"word", "32F0B146"}, "run cmd=word arg=[32F0B146] word=32F0B146"},
      {{"word", "2abb5362"}, "run cmd=word arg=[2abb5362] word=2ABB5362"},
      {{"word", "00000000"}, "run cmd=word arg=[00000000] word=00000000"},
      {{"word", "7fffFFFF"}, "run cmd=word arg=[7fffFFFF] word=7FFFFFFF"},
      {{"word", "FFFFFFFF"}, "run cmd=word arg=[FFFFFFFF] word=FFFFFFFF"},
      {{"--json", "word", "2ABB5362"}, "run cmd=word arg=[2ABB5362] word=2ABB5362 json"},
      {{"set", "-5"}, "run cmd=set arg=[-5]"},
      {{"serial", "-"}, "run cmd=serial arg=[-]"},
      {{"serial", "--port=x"}, "run cmd=serial arg=[--port=x]"},  // only exact option words count
      {{"calc", "-H"}, "run cmd=calc arg=[-H]"},
      // Options before, after, and on both sides.
      {{"--json", "status"}, "run cmd=status arg=[] json"},
      {{"status", "--json"}, "run cmd=status arg=[] json"},
      {{"--port", "/dev/ttyUSB0", "step", "-1", "--log", "s.log"},
       "run cmd=step arg=[-1] steps=-1 port=/dev/ttyUSB0 log=s.log"},
      {{"--config=my.cfg", "store"}, "run cmd=store arg=[] config=my.cfg"},
      {{"--port=/dev/ttyS1", "status"}, "run cmd=status arg=[] port=/dev/ttyS1"},
      // An option's value is the next word, even when it starts with "-".
      {{"--log", "-odd-name", "status"}, "run cmd=status arg=[] log=-odd-name"},
      {{"--port", "--json", "status"}, "run cmd=status arg=[] port=--json"},
      // -- ends the options: what follows is the command and its argument.
      {{"--", "set", "1"}, "run cmd=set arg=[1]"},
      {{"--json", "--", "status"}, "run cmd=status arg=[] json"},
      // Repetition.
      {{"status", "--every", "2"}, "run cmd=status arg=[] every=2.000000"},
      {{"--every", "0.1", "--count", "3", "status"}, "run cmd=status arg=[] every=0.100000 count=3"},
      {{"status", "--every", ".5", "--json"}, "run cmd=status arg=[] json every=0.500000"},
      // --dry-run with the commands that change the device.
      {{"--dry-run", "set", "10e6"}, "run cmd=set arg=[10e6] dry-run"},
      {{"store", "--dry-run", "--json"}, "run cmd=store arg=[] json dry-run"},
      {{"step", "-1", "--dry-run"}, "run cmd=step arg=[-1] steps=-1 dry-run"},
      {{"status", "--every", "10."}, "run cmd=status arg=[] every=10.000000"},
      // Options without a command: the interactive program with them.
      {{"--port", "/dev/ttyUSB0"}, "run cmd=- arg=[] port=/dev/ttyUSB0"},
      {{"--config", "x.cfg", "--log", "l"}, "run cmd=- arg=[] config=x.cfg log=l"},
      {{"--keep-frequency"}, "run cmd=- arg=[] keep-frequency"},
      {{"--port", "/dev/ttyUSB0", "--keep-frequency"}, "run cmd=- arg=[] port=/dev/ttyUSB0 keep-frequency"},
      {{"--log", "--keep-frequency"}, "run cmd=- arg=[] log=--keep-frequency"},
      // --help and --version end the parsing where they stand.
      {{"--help"}, "help cmd=- arg=[]"},
      {{"--version"}, "version cmd=- arg=[]"},
      {{"status", "--help", "--bogus"}, "help cmd=status arg=[]"},
      {{"--count", "3", "--version"}, "version cmd=- arg=[] count=3"},
      {{"--version", "--help"}, "version cmd=- arg=[]"},
      // calibrate: a number text read whole, blanks around it as for step.
      {{"calibrate", "10000000.0123"}, "run cmd=calibrate arg=[10000000.0123] hz=10000000.0123"},
      {{"calibrate", " 1e7\t", "--dry-run"}, "run cmd=calibrate arg=[ 1e7\t] hz=10000000 dry-run"},
      {{"calibrate", "-5"}, "run cmd=calibrate arg=[-5] hz=-5"},  // refused later, as ref refuses
      {{"--json", "calibrate", "&H989680"}, "run cmd=calibrate arg=[&H989680] hz=10000000 json"},
      // backup's FILE is optional, restore's is not; "-" is stdout or stdin.
      {{"backup"}, "run cmd=backup arg=[]"},
      {{"backup", "b.json"}, "run cmd=backup arg=[b.json]"},
      {{"backup", "-"}, "run cmd=backup arg=[-]"},
      {{"backup", "--port", "/dev/x", "b.json"}, "run cmd=backup arg=[b.json] port=/dev/x"},
      {{"backup", "--", "--b.json"}, "run cmd=backup arg=[--b.json]"},
      {{"restore", "b.json", "--json"}, "run cmd=restore arg=[b.json] json"},
      {{"--dry-run", "restore", "-"}, "run cmd=restore arg=[-] dry-run"},
      {{"restore", std::string(300, 'f')}, "run cmd=restore arg=[" + std::string(300, 'f') + "]"},
      // The short forms.
      {{"-h"}, "help cmd=- arg=[]"},
      {{"-V"}, "version cmd=- arg=[]"},
      {{"status", "-h"}, "help cmd=status arg=[]"},
      {{"set", "1", "-V"}, "version cmd=set arg=[1]"},
  };
  for (const Accepted& c : cases) {
    const std::string shown = shownWords(c.words);
    auto result = parse(c.words);
    ASSERT_TRUE(std::holds_alternative<CommandLine>(result))
        << shown << "refused: " << std::get<UsageError>(result).reason;
    EXPECT_EQ(summary(std::get<CommandLine>(result)), c.parsed) << shown;
  }
}

// One row: the words, and the whole reason for refusing them. As nothing less than the full text
// is compared, a change of wording in the parser has to be made here as well.
struct Refused {
  std::vector<std::string> words;
  std::string reason;
};

TEST(CommandLine, UsageErrors) {
  const Refused cases[] = {
      {{"bogus"}, "unknown command 'bogus'"},
      {{"STATUS"}, "unknown command 'STATUS'"},
      {{""}, "the command word is empty"},
      {{"-"}, "unknown command '-'"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-v"}, "unknown option '-v'"},
      {{"-H"}, "unknown option '-H'"},
      {{"-h=1"}, "option '-h' takes no value"},
      {{"-hV"}, "unknown option '-hV'"},
      {{"status", "--jsn"}, "unknown option '--jsn'"},
      {{"--json=yes", "status"}, "option '--json' takes no value"},
      {{"status", "--port"}, "option '--port' needs a value"},
      {{"status", "--log="}, "option '--log' needs a file name, not an empty word"},
      {{"--port", "a", "--port", "b", "status"}, "option '--port' given twice"},
      {{"--json", "status", "--json"}, "option '--json' given twice"},
      // Missing and extra arguments.
      {{"set"}, "'set' needs its argument EXPR"},
      {{"ref"}, "'ref' needs its argument EXPR"},
      {{"calc"}, "'calc' needs its argument EXPR"},
      {{"step"}, "'step' needs its argument N"},
      {{"serial"}, "'serial' needs its argument TEXT"},
      {{"word"}, "'word' needs its argument HEX"},
      {{"--json", "serial"}, "'serial' needs its argument TEXT"},
      {{"status", "now"}, "unexpected argument 'now'"},
      {{"store", "1"}, "unexpected argument '1'"},
      {{"set", "1", "2"}, "unexpected argument '2'"},
      {{"status", "status"}, "unexpected argument 'status'"},
      {{"status", "--", "--json"}, "unexpected argument '--json'"},
      {{"--", "--json"}, "unknown command '--json'"},
      // step's N is a whole number.
      {{"step", "1.5"}, "'step' needs a whole number, such as 10 or -1, not '1.5'"},
      {{"step", "1e3"}, "'step' needs a whole number, such as 10 or -1, not '1e3'"},
      {{"step", ""}, "'step' needs a whole number, such as 10 or -1, not ''"},
      {{"step", "-"}, "'step' needs a whole number, such as 10 or -1, not '-'"},
      {{"step", "+-1"}, "'step' needs a whole number, such as 10 or -1, not '+-1'"},
      {{"step", "  "}, "'step' needs a whole number, such as 10 or -1, not '  '"},
      {{"step", "1 2"}, "'step' needs a whole number, such as 10 or -1, not '1 2'"},
      {{"step", "- 1"}, "'step' needs a whole number, such as 10 or -1, not '- 1'"},
      {{"step", "\n1"}, "'step' needs a whole number, such as 10 or -1, not '?1'"},
      {{"step", "&H10"}, "'step' needs a whole number, such as 10 or -1, not '&H10'"},
      {{"step", "99999999999999999999"},
       "'step' needs a whole number, such as 10 or -1, not '99999999999999999999'"},
      // word: exactly 8 hex digits, nothing around them.
      {{"word", "32F0B14"}, "'word' needs exactly 8 hexadecimal digits, such as 32F0B146, not '32F0B14'"},
      {{"word", "32F0B1460"}, "'word' needs exactly 8 hexadecimal digits, such as 32F0B146, not '32F0B1460'"},
      {{"word", "32F0B14G"}, "'word' needs exactly 8 hexadecimal digits, such as 32F0B146, not '32F0B14G'"},
      {{"word", "0x32F0B1"}, "'word' needs exactly 8 hexadecimal digits, such as 32F0B146, not '0x32F0B1'"},
      {{"word", "&H32F0B1"}, "'word' needs exactly 8 hexadecimal digits, such as 32F0B146, not '&H32F0B1'"},
      {{"word", "+2F0B146"}, "'word' needs exactly 8 hexadecimal digits, such as 32F0B146, not '+2F0B146'"},
      {{"word", "-2F0B146"}, "'word' needs exactly 8 hexadecimal digits, such as 32F0B146, not '-2F0B146'"},
      {{"word", " 32F0B146"}, "'word' needs exactly 8 hexadecimal digits, such as 32F0B146, not ' 32F0B146'"},
      {{"word", ""}, "'word' needs exactly 8 hexadecimal digits, such as 32F0B146, not ''"},
      {{"word", "32F0B146", "2"}, "unexpected argument '2'"},
      // A typed line holds 255 characters; EXPR and TEXT no more.
      {{"set", std::string(256, '1')}, "the argument of 'set' is longer than 255 characters"},
      {{"ref", std::string(256, '1')}, "the argument of 'ref' is longer than 255 characters"},
      {{"calc", std::string(256, ' ')}, "the argument of 'calc' is longer than 255 characters"},
      {{"serial", std::string(256, 'x')}, "the argument of 'serial' is longer than 255 characters"},
      // --every and --count.
      {{"status", "--count", "3"}, "--count goes only with --every"},
      {{"set", "1", "--every", "1"}, "--every goes only with 'status'"},
      {{"--every", "1"}, "--every goes only with 'status'"},
      {{"calc", "1", "--every", "1", "--count", "2"}, "--every goes only with 'status'"},
      {{"status", "--every", "0"}, "--every needs a number of seconds above 0, such as 2 or 0.5, not '0'"},
      {{"status", "--every", "-1"}, "--every needs a number of seconds above 0, such as 2 or 0.5, not '-1'"},
      {{"status", "--every", "1e3"}, "--every needs a number of seconds above 0, such as 2 or 0.5, not '1e3'"},
      {{"status", "--every", "."}, "--every needs a number of seconds above 0, such as 2 or 0.5, not '.'"},
      {{"status", "--every", "1.2.3"}, "--every needs a number of seconds above 0, such as 2 or 0.5, not '1.2.3'"},
      {{"status", "--every", "nan"}, "--every needs a number of seconds above 0, such as 2 or 0.5, not 'nan'"},
      {{"status", "--every", "1,5"}, "--every needs a number of seconds above 0, such as 2 or 0.5, not '1,5'"},
      {{"status", "--every", "2000000000"},
       "--every needs a number of seconds above 0, such as 2 or 0.5, not '2000000000'"},
      {{"status", "--every", "1", "--count", "0"}, "--count needs a whole number from 1 up, not '0'"},
      {{"status", "--every", "1", "--count", "-3"}, "--count needs a whole number from 1 up, not '-3'"},
      {{"status", "--every", "1", "--count", "2.5"}, "--count needs a whole number from 1 up, not '2.5'"},
      // --json has nothing to print a status of without a device command.
      {{"--json"}, "--json goes only with a device command (status, set, word, step, ref, calibrate, store, serial, restore)"},
      {{"calc", "1", "--json"},
       "--json goes only with a device command (status, set, word, step, ref, calibrate, store, serial, restore)"},
      // --dry-run goes with the commands that change the device.
      {{"--dry-run"}, "--dry-run goes only with a command that changes the device (set, word, step, ref, calibrate, store, serial, restore)"},
      {{"status", "--dry-run"},
       "--dry-run goes only with a command that changes the device (set, word, step, ref, calibrate, store, serial, restore)"},
      {{"calc", "1", "--dry-run"},
       "--dry-run goes only with a command that changes the device (set, word, step, ref, calibrate, store, serial, restore)"},
      {{"store", "--dry-run", "--dry-run"}, "option '--dry-run' given twice"},
      // backup changes nothing and always writes JSON.
      {{"backup", "--dry-run"},
       "--dry-run goes only with a command that changes the device (set, word, step, ref, calibrate, store, "
       "serial, restore)"},
      {{"--json", "backup"},
       "--json goes only with a device command (status, set, word, step, ref, calibrate, store, serial, restore)"},
      {{"backup", "a.json", "b.json"}, "unexpected argument 'b.json'"},
      {{"backup", ""}, "'backup' needs a file name, not an empty word"},
      {{"restore"}, "'restore' needs its argument FILE"},
      {{"restore", ""}, "'restore' needs a file name, not an empty word"},
      {{"restore", "--json", "b.json"}, "'restore' needs its argument FILE right after it, not the option '--json'"},
      {{"calibrate"}, "'calibrate' needs its argument MEASURED_HZ"},
      {{"calibrate", "10MHz"},
       "'calibrate' needs the measured frequency in Hz as a number, such as 10000000.0123, not '10MHz'"},
      {{"calibrate", "10000000,01"},
       "'calibrate' needs the measured frequency in Hz as a number, such as 10000000.0123, not '10000000,01'"},
      {{"calibrate", ""}, "'calibrate' needs the measured frequency in Hz as a number, such as 10000000.0123, not ''"},
      {{"calibrate", "1e7 ."}, "'calibrate' needs the measured frequency in Hz as a number, such as 10000000.0123, not '1e7 .'"},
      // Only the interactive program sends a start-up frequency to keep.
      {{"--keep-frequency", "status"}, "--keep-frequency goes only with the interactive program (no command)"},
      {{"set", "5", "--keep-frequency"}, "--keep-frequency goes only with the interactive program (no command)"},
      {{"--keep-frequency", "--keep-frequency"}, "option '--keep-frequency' given twice"},
      {{"--keep-frequency=1"}, "option '--keep-frequency' takes no value"},
      // Errors are found in order: the first bad word speaks.
      {{"--bogus", "--help"}, "unknown option '--bogus'"},
  };
  for (const Refused& c : cases) {
    const std::string shown = shownWords(c.words);
    auto result = parse(c.words);
    ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << shown << "accepted: "
                                                           << summary(std::get<CommandLine>(result));
    EXPECT_EQ(std::get<UsageError>(result).reason, c.reason) << shown;
  }
}

// An option word where the argument belongs means the argument was
// forgotten: it must not become an expression, a step count or a serial
// number. Every option of the usage, its short forms and "--".
TEST(CommandLine, OptionWordAsArgumentIsAUsageError) {
  const std::string usage = usageText();
  std::vector<std::string> optionWords = {"--"};
  // The usage lists the options as "  --name" or "  -n, --name".
  for (std::size_t at = usage.find("\n  -"); at != std::string::npos; at = usage.find("\n  -", at + 1)) {
    std::istringstream words(usage.substr(at + 3, usage.find('\n', at + 3) - (at + 3)));
    for (std::string word; words >> word && word.starts_with("-");) {
      if (word.ends_with(",")) word.pop_back();
      optionWords.push_back(word);
    }
  }
  ASSERT_GE(optionWords.size(), 12u) << usage;
  for (const char* command : {"set", "word", "step", "ref", "calibrate", "serial", "restore", "calc"}) {
    const std::string name = command;
    const std::string what = name == "step"        ? "N"
                             : name == "serial"    ? "TEXT"
                             : name == "word"      ? "HEX"
                             : name == "calibrate" ? "MEASURED_HZ"
                             : name == "restore"   ? "FILE"
                                                   : "EXPR";
    for (const std::string& option : optionWords) {
      auto result = parse({command, option, "5"});
      ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << command << ' ' << option;
      std::string reason = "'";
      reason += command;
      reason += "' needs its argument " + what + " right after it, not the option '" + option + "'";
      EXPECT_EQ(std::get<UsageError>(result).reason, reason);
    }
  }
}

// The accepted side of the length limit, whose refused side is the 256-character rows in
// UsageErrors. step and word are left out because their number formats refuse so many digits
// anyway.
TEST(CommandLine, LongestTypedLineIsAccepted) {
  for (const char* command : {"set", "ref", "calc", "serial"}) {
    auto result = parse({command, std::string(kMaxTypedLine, '1')});
    ASSERT_TRUE(std::holds_alternative<CommandLine>(result)) << command;
    // The length is compared as well, so an argument that was accepted but cut short would fail.
    EXPECT_EQ(std::get<CommandLine>(result).argument.size(), kMaxTypedLine);
  }
}

TEST(CommandLine, UsageErrorLineNamesReasonAndHelp) {
  // The line carries the program's name in front and the pointer to --help behind, but no newline
  // at its end.
  EXPECT_EQ(usageErrorLine(UsageError{"unknown command 'bogus'"}),
            "fe5680a: unknown command 'bogus' (see 'fe5680a --help')");
}

TEST(CommandLine, VersionLineIsNameAndBuildVersion) {
  EXPECT_EQ(versionLine(), std::string("fe5680a ") + kVersion);
  // The comparison above would also hold for an empty version, since both sides use the same
  // constant; this check rules that out.
  EXPECT_STRNE(kVersion, "");
}

// --version as GNU programs write it: the version, the copyright and the
// licence, each on a line of its own.
TEST(CommandLine, VersionTextAddsCopyrightAndLicence) {
  const std::string text = versionText();
  EXPECT_EQ(text, versionLine() + "\n" + kCopyright + "\n" + kLicenceName +
                      ": free software; you may change and pass it on under its terms.\n"
                      "There is NO WARRANTY, to the extent permitted by law.\n");
  // Because both sides above share the constants, an empty or malformed one would go unnoticed
  // there. These two checks look at the constants themselves.
  EXPECT_TRUE(std::string_view(kCopyright).starts_with("Copyright ")) << kCopyright;
  EXPECT_STRNE(kLicenceName, "");
}

// --help ends with where to report problems: the project's own address,
// not that of whoever built the package (FE5680A_MAINTAINER_*).
TEST(CommandLine, UsageEndsWithWhereToReportProblems) {
  const std::string usage = usageText();
  EXPECT_TRUE(usage.ends_with("\n\nReport problems to fe5680a developers <maintainers@fe5680a.org>.\n")) << usage;
  EXPECT_STREQ(kContactName, "fe5680a developers");
  EXPECT_STREQ(kContactEmail, "maintainers@fe5680a.org");
}

// --help names a port and the manual as the system the program runs on
// calls them, and no placeholder of the rows is left in it.
TEST(CommandLine, UsageNamesThisSystemsPortAndManual) {
  const std::string usage = usageText();
  EXPECT_NE(usage.find("(e.g. " + std::string(platform::examplePortName()) + ")"), std::string::npos) << usage;
  EXPECT_NE(usage.find("see " + std::string(platform::manualName())), std::string::npos) << usage;
  EXPECT_EQ(usage.find('{'), std::string::npos) << usage;
}

// What a command row lacks for the usage and the completions to show it:
// one text per fault, none for a whole row.
std::vector<std::string> rowFaults(const CommandRow& row) {
  std::vector<std::string> faults;
  const std::string word(row.word);
  if (word.empty() || word.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) {
    faults.push_back("the word '" + word + "' is not small letters alone");
  }
  if (row.command == Command::None) faults.push_back("no Command");
  const std::string name(row.argumentName);
  if ((row.argument == Argument::None) != name.empty()) {
    faults.push_back("an argument name '" + name + "' that does not go with its Argument");
  }
  const bool bracketed = name.size() > 2 && name.front() == '[' && name.back() == ']';
  if ((row.argument == Argument::OptionalFile) != bracketed) {
    faults.push_back("an argument name '" + name + "' in brackets where it is not optional, or not where it is");
  }
  const std::string bare = bracketed ? name.substr(1, name.size() - 2) : name;
  if (bare.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") != std::string::npos) {
    faults.push_back("an argument name '" + name + "' that is not capitals");
  }
  if (row.changesDevice && !row.takesDevice) faults.push_back("a change of the device without the device");
  if (row.prints != Output::Calculation && !row.takesDevice) faults.push_back("a device's output without the device");
  // Each usage line stands from column 17 of an 80-column terminal.
  if (row.usage.empty()) faults.push_back("no usage line");
  std::istringstream lines{std::string(row.usage)};
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line.front() == ' ' || line.back() == ' ') {
      faults.push_back("a usage line that is empty or has blanks around it: '" + line + "'");
    }
    if (17 + line.size() > 79) faults.push_back("a usage line wider than the terminal: '" + line + "'");
  }
  if (!row.usage.empty() && row.usage.back() == '\n') faults.push_back("an empty usage line at the end");
  return faults;
}

std::string joined(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& fault : faults) text += fault + "; ";
  return text;
}

// Every column the usage and the completions read is there, each word and
// Command once, and the usage shows each row as its columns say.
TEST(CommandLine, EveryCommandRowHasWhatItsReadersNeed) {
  const std::string usage = usageText();
  std::vector<std::string_view> words;
  std::vector<Command> commands;
  for (const CommandRow& row : kCommandRows) {
    EXPECT_EQ(joined(rowFaults(row)), "") << row.word;
    EXPECT_EQ(std::count(words.begin(), words.end(), row.word), 0) << row.word << " twice";
    EXPECT_EQ(std::count(commands.begin(), commands.end(), row.command), 0) << row.word << ": its Command twice";
    words.push_back(row.word);
    commands.push_back(row.command);
    EXPECT_EQ(&commandRow(row.command), &row) << row.word;
    // "  word ARGUMENT", then its first usage line from column 17 (below it
    // when the head reaches that column).
    std::string entry = "\n  ";
    entry += row.word;
    if (!row.argumentName.empty()) {
      entry += ' ';
      entry += row.argumentName;
    }
    if (entry.size() < 18) {
      entry.resize(18, ' ');
    } else {
      entry += '\n';
      entry.append(17, ' ');
    }
    entry += row.usage.substr(0, row.usage.find('\n'));
    EXPECT_NE(usage.find(entry), std::string::npos) << row.word;
  }
  EXPECT_EQ(commandRow(Command::None).word, "");
}

// The check above, on rows that lack what a reader needs.
TEST(CommandLine, RowCheckFindsWhatARowLacks) {
  struct Case {
    CommandRow row;
    std::string fault;
  };
  const Case cases[] = {
      {{"store", Command::Store, Argument::None, "", true, true, Output::StatusLine, ""}, "no usage line; "},
      {{"probe", Command::Store, Argument::None, "", false, true, Output::StatusLine, "x"},
       "a change of the device without the device; a device's output without the device; "},
      {{"load", Command::Restore, Argument::File, "", true, true, Output::StatusLine, "x"},
       "an argument name '' that does not go with its Argument; "},
      {{"dump", Command::Backup, Argument::OptionalFile, "FILE", true, false, Output::BackupObject, "x"},
       "an argument name 'FILE' in brackets where it is not optional, or not where it is; "},
      {{"Set", Command::Set, Argument::Expression, "expr", true, true, Output::StatusLine, "x\n\nmore"},
       "the word 'Set' is not small letters alone; an argument name 'expr' that is not capitals; "
       "a usage line that is empty or has blanks around it: ''; "},
      {{"calc", Command::None, Argument::Expression, "EXPR", false, false, Output::Calculation,
        "run EXPR through the number entry, with a text far too long for its line\n"},
       "no Command; a usage line wider than the terminal: 'run EXPR through the number entry, with a text far too "
       "long for its line'; an empty usage line at the end; "},
  };
  for (const Case& c : cases) EXPECT_EQ(joined(rowFaults(c.row)), c.fault) << c.row.word;
}

TEST(CommandLine, UsageNamesEveryCommandAndOption) {
  const std::string usage = usageText();
  for (const CommandRow& row : kCommandRows) {
    EXPECT_NE(usage.find("\n  " + std::string(row.word) + " "), std::string::npos) << row.word;
  }
  for (const char* option : {"--port PATH", "--config FILE", "--log FILE", "--json", "--dry-run",
                             "--every SECONDS", "--count N", "--keep-frequency", "-h, --help", "-V, --version"}) {
    EXPECT_NE(usage.find(std::string("\n  ") + option), std::string::npos) << option;
  }
  // Every line fits an 80-column terminal.
  std::size_t start = 0;
  while (start < usage.size()) {
    std::size_t end = usage.find('\n', start);
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
    start = end + 1;
  }
}

// The option table the completions are checked against is the parser's:
// each spelling parses as an option (with a value where it takes one), and
// the usage names it.
TEST(CommandLine, OptionSpellingsAreTheParsersOptions) {
  const std::vector<OptionSpelling> spellings = optionSpellings();
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(spellings.empty());
  const std::string usage = usageText();
  for (const OptionSpelling& option : spellings) {
    const std::string name(option.name);
    // Only a blank is required in front, not a line start, because a long name may follow its
    // short form, as in "-h, --help".
    EXPECT_NE(usage.find(" " + name), std::string::npos) << name;
    // A value missing, or given to an option that takes none: the parser's
    // own refusals, which an unknown option would not get.
    const auto bare = parse({name});
    // The name alone is the last word, so an option that takes a value must be refused for lacking
    // it. Any other reason would mean that the list and the parser disagree about takesValue.
    if (option.takesValue) {
      ASSERT_TRUE(std::holds_alternative<UsageError>(bare)) << name;
      EXPECT_NE(std::get<UsageError>(bare).reason.find("needs a value"), std::string::npos) << name;
    } else if (std::holds_alternative<UsageError>(bare)) {
      // An option without a value may stand alone, like --help, or be refused for its company,
      // like --json without a device command. Both prove that the parser knows it; only "unknown
      // option" does not.
      EXPECT_EQ(std::get<UsageError>(bare).reason.find("unknown option"), std::string::npos) << name;
    }
    const auto attached = parse({name + "=1"});
    // Nothing is asserted about "=1" for options that do take a value, since the outcome depends
    // on the option: a port alone is accepted, while --every without status is refused.
    if (!option.takesValue) {
      ASSERT_TRUE(std::holds_alternative<UsageError>(attached)) << name;
      EXPECT_NE(std::get<UsageError>(attached).reason.find("takes no value"), std::string::npos) << name;
    }
  }
}

}  // namespace
}  // namespace app
