// The bash completion: run in bash against the words typed so far, in a
// test directory that holds a few files.

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "tests/harness.h"

namespace e2e {
namespace {

struct CompletionCase {
  const char* name;
  std::vector<std::string> words;  ///< after "fe5680a"; the last is being typed
  std::vector<std::string> offered;
};

class Completion : public ::testing::TestWithParam<CompletionCase> {
 protected:
  std::vector<std::string> complete(const std::vector<std::string>& words) {
    dir_.write("my.cfg", "COM1\n0\n");
    dir_.write("mine.log", "");
    std::vector<std::string> arguments = {
        "-c",
        "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _fe5680a;"
        " printf '%s\\n' \"${COMPREPLY[@]}\"",
        "bash", FE5680A_COMPLETION, "fe5680a"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    CommandRun run(dir_, arguments, "/bin/bash");
    EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.dump();
    EXPECT_EQ(run.err(), "");
    std::vector<std::string> offered;
    std::istringstream lines(run.out());
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) offered.push_back(line);
    }
    std::sort(offered.begin(), offered.end());
    return offered;
  }
  TempDir dir_;
};

TEST_P(Completion, OffersWhatMayStandThere) {
  const CompletionCase& c = GetParam();
  std::vector<std::string> expected = c.offered;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(complete(c.words), expected);
}

// The usage that --help prints is the program's own list of commands and
// options: the completion offers exactly those.
TEST_F(Completion, OffersEveryCommandAndOptionTheUsageNames) {
  CommandRun help(dir_, {"--help"});
  ASSERT_EQ(help.waitForExit(), ExitStatus::exited(0)) << help.dump();
  std::vector<std::string> commands, options;
  std::istringstream lines(help.out());
  std::vector<std::string>* section = nullptr;
  for (std::string line; std::getline(lines, line);) {
    if (line == "Commands:") section = &commands;
    if (line.starts_with("Options")) section = &options;
    if (line.empty()) section = nullptr;
    // "  status ...", "  -h, --help ...": the words in front of the text.
    if (section == nullptr || !line.starts_with("  ") || line[2] == ' ') continue;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      if (section == &commands) {
        commands.push_back(word);
        break;
      }
      if (!word.starts_with("-")) break;
      if (word.ends_with(",")) word.pop_back();
      options.push_back(word);
    }
  }
  std::sort(commands.begin(), commands.end());
  std::sort(options.begin(), options.end());
  ASSERT_FALSE(commands.empty()) << help.out();
  EXPECT_EQ(complete({""}), commands);
  EXPECT_EQ(complete({"-"}), options);
}

// The command words the program takes, from its own table.
std::vector<std::string> commandsStartingWith(std::string_view prefix) {
  std::vector<std::string> words;
  for (const app::CommandName& name : app::kCommandNames) {
    if (name.word.starts_with(prefix)) words.emplace_back(name.word);
  }
  return words;
}

const std::vector<std::string> kAllCommands = commandsStartingWith("");
const std::vector<std::string> kAllOptions = {"--config", "--count", "--dry-run", "--every", "--help",
                                              "--json",   "--log",   "--port",    "--version",
                                              "--keep-frequency"};

INSTANTIATE_TEST_SUITE_P(
    BashCompletion, Completion,
    ::testing::Values(
        CompletionCase{"Commands", {""}, kAllCommands},
        CompletionCase{"CommandPrefix", {"st"}, commandsStartingWith("st")},
        CompletionCase{"Options", {"--"}, kAllOptions},
        CompletionCase{"ShortAndLongOptions", {"-"}, [] {
                         std::vector<std::string> all = kAllOptions;
                         all.insert(all.end(), {"-V", "-h"});
                         return all;
                       }()},
        CompletionCase{"CommandAfterShortOption", {"-h", "wo"}, {"word"}},
        CompletionCase{"WordArgument", {"word", ""}, {}},
        CompletionCase{"OptionsAfterWordArgument", {"word", "32F0B146", "--j"}, {"--json"}},
        CompletionCase{"OptionPrefix", {"--c"}, {"--config", "--count"}},
        CompletionCase{"KeepFrequency", {"--k"}, {"--keep-frequency"}},
        CompletionCase{"CommandAfterOptions", {"--json", "--port", "/dev/x", "s"},
                       commandsStartingWith("s")},
        CompletionCase{"OptionsAfterCommand", {"status", "--j"}, {"--json"}},
        CompletionCase{"NoSecondCommand", {"status", ""}, {}},
        // The argument of a command is free text, "-1" included.
        CompletionCase{"StepArgument", {"step", "-"}, {}},
        CompletionCase{"SetArgument", {"set", ""}, {}},
        CompletionCase{"OptionsAfterArgument", {"step", "-1", "--l"}, {"--log"}},
        CompletionCase{"DryRunAfterArgument", {"set", "10e6", "--d"}, {"--dry-run"}},
        // Option values.
        CompletionCase{"ConfigFile", {"--config", "my"}, {"my.cfg"}},
        CompletionCase{"LogFile", {"status", "--log", "mi"}, {"mine.log"}},
        CompletionCase{"NoNumbersOffered", {"status", "--every", ""}, {}},
        CompletionCase{"ValueThatLooksLikeAnOption", {"--log", "--json", "s"},
                       commandsStartingWith("s")},
        // Bash splits "--option=value" at the "=" into three words.
        CompletionCase{"AttachedValue", {"--config", "=", "my"}, {"my.cfg"}},
        CompletionCase{"AttachedValueStarted", {"--log", "="}, {"mine.log", "my.cfg"}},
        CompletionCase{"CommandAfterAttachedValue", {"--port", "=", "/dev/x", "s"},
                       commandsStartingWith("s")},
        // After "--" only the command.
        CompletionCase{"OptionsEnded", {"--", "--"}, {}},
        CompletionCase{"CommandAfterOptionsEnded", {"--", "ca"}, commandsStartingWith("ca")}),
    CaseName());

}  // namespace
}  // namespace e2e
