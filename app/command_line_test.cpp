#include "app/command_line.h"

#include "app/version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace app {
namespace {

using Action = CommandLine::Action;

std::variant<CommandLine, UsageError> parse(std::vector<std::string> words) {
  return parseCommandLine(words);
}

// What a successful parse gave, as one comparable text, so that a table row
// names every field that matters and a stray field shows in the failure.
std::string summary(const CommandLine& line) {
  std::string out;
  out += line.action == Action::Help ? "help" : line.action == Action::Version ? "version" : "run";
  out += " cmd=";
  for (const CommandName& name : kCommandNames) {
    if (name.command == line.command) out += name.word;
  }
  if (line.command == Command::None) out += "-";
  out += " arg=[" + line.argument + "]";
  if (line.command == Command::Step) out += " steps=" + std::to_string(line.steps);
  if (line.portPath) out += " port=" + *line.portPath;
  if (line.configFile) out += " config=" + *line.configFile;
  if (line.logFile) out += " log=" + *line.logFile;
  if (line.json) out += " json";
  if (line.everySeconds) out += " every=" + std::to_string(*line.everySeconds);
  if (line.count) out += " count=" + std::to_string(*line.count);
  return out;
}

// The words of a case for failure messages, long ones cut.
std::string shownWords(const std::vector<std::string>& words) {
  std::string shown;
  for (const std::string& w : words) {
    shown += '[';
    shown.append(w, 0, std::min<std::size_t>(w.size(), 20));
    shown += "] ";
  }
  return shown;
}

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
      {{"set", "-5"}, "run cmd=set arg=[-5]"},
      {{"set", "--json"}, "run cmd=set arg=[--json]"},
      {{"serial", "--"}, "run cmd=serial arg=[--]"},
      {{"calc", "--help"}, "run cmd=calc arg=[--help]"},
      {{"serial", "-"}, "run cmd=serial arg=[-]"},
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
      {{"status", "--every", "10."}, "run cmd=status arg=[] every=10.000000"},
      // Options without a command: the interactive program with them.
      {{"--port", "/dev/ttyUSB0"}, "run cmd=- arg=[] port=/dev/ttyUSB0"},
      {{"--config", "x.cfg", "--log", "l"}, "run cmd=- arg=[] config=x.cfg log=l"},
      // --help and --version end the parsing where they stand.
      {{"--help"}, "help cmd=- arg=[]"},
      {{"--version"}, "version cmd=- arg=[]"},
      {{"status", "--help", "--bogus"}, "help cmd=status arg=[]"},
      {{"--count", "3", "--version"}, "version cmd=- arg=[] count=3"},
      {{"--version", "--help"}, "version cmd=- arg=[]"},
  };
  for (const Accepted& c : cases) {
    const std::string shown = shownWords(c.words);
    auto result = parse(c.words);
    ASSERT_TRUE(std::holds_alternative<CommandLine>(result))
        << shown << "refused: " << std::get<UsageError>(result).reason;
    EXPECT_EQ(summary(std::get<CommandLine>(result)), c.parsed) << shown;
  }
}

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
      {{"-h"}, "unknown option '-h'"},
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
      {{"step", " 1"}, "'step' needs a whole number, such as 10 or -1, not ' 1'"},
      {{"step", "&H10"}, "'step' needs a whole number, such as 10 or -1, not '&H10'"},
      {{"step", "99999999999999999999"},
       "'step' needs a whole number, such as 10 or -1, not '99999999999999999999'"},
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
      {{"--json"}, "--json goes only with a device command (status, set, step, ref, store, serial)"},
      {{"calc", "1", "--json"}, "--json goes only with a device command (status, set, step, ref, store, serial)"},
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

TEST(CommandLine, LongestTypedLineIsAccepted) {
  for (const char* command : {"set", "ref", "calc", "serial"}) {
    auto result = parse({command, std::string(kMaxTypedLine, '1')});
    ASSERT_TRUE(std::holds_alternative<CommandLine>(result)) << command;
    EXPECT_EQ(std::get<CommandLine>(result).argument.size(), kMaxTypedLine);
  }
}

TEST(CommandLine, UsageErrorLineNamesReasonAndHelp) {
  EXPECT_EQ(usageErrorLine(UsageError{"unknown command 'bogus'"}),
            "fe5680a: unknown command 'bogus' (see 'fe5680a --help')");
}

TEST(CommandLine, VersionLineIsNameAndBuildVersion) {
  EXPECT_EQ(versionLine(), std::string("fe5680a ") + kVersion);
  EXPECT_STRNE(kVersion, "");
}

TEST(CommandLine, UsageNamesEveryCommandAndOption) {
  const std::string usage = usageText();
  for (const CommandName& name : kCommandNames) {
    EXPECT_NE(usage.find("\n  " + std::string(name.word) + " "), std::string::npos) << name.word;
  }
  for (const char* option : {"--port PATH", "--config FILE", "--log FILE", "--json", "--every SECONDS",
                             "--count N", "--help", "--version"}) {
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
  ASSERT_FALSE(spellings.empty());
  const std::string usage = usageText();
  for (const OptionSpelling& option : spellings) {
    const std::string name(option.name);
    EXPECT_NE(usage.find(" " + name), std::string::npos) << name;
    // A value missing, or given to an option that takes none: the parser's
    // own refusals, which an unknown option would not get.
    const auto bare = parse({name});
    if (option.takesValue) {
      ASSERT_TRUE(std::holds_alternative<UsageError>(bare)) << name;
      EXPECT_NE(std::get<UsageError>(bare).reason.find("needs a value"), std::string::npos) << name;
    } else if (std::holds_alternative<UsageError>(bare)) {
      EXPECT_EQ(std::get<UsageError>(bare).reason.find("unknown option"), std::string::npos) << name;
    }
    const auto attached = parse({name + "=1"});
    if (!option.takesValue) {
      ASSERT_TRUE(std::holds_alternative<UsageError>(attached)) << name;
      EXPECT_NE(std::get<UsageError>(attached).reason.find("takes no value"), std::string::npos) << name;
    }
  }
}

}  // namespace
}  // namespace app
