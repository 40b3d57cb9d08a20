// The bash completion: run in bash against the words typed so far, in a
// test directory that holds a few files.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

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

const std::vector<std::string> kAllCommands = {"calc", "ref", "serial", "set", "status", "step", "store"};
const std::vector<std::string> kAllOptions = {"--config", "--count", "--every", "--help",
                                              "--json",   "--log",   "--port",  "--version",
                                              "--keep-frequency"};

INSTANTIATE_TEST_SUITE_P(
    BashCompletion, Completion,
    ::testing::Values(
        CompletionCase{"Commands", {""}, kAllCommands},
        CompletionCase{"CommandPrefix", {"st"}, {"status", "step", "store"}},
        CompletionCase{"Options", {"--"}, kAllOptions},
        CompletionCase{"OptionPrefix", {"--c"}, {"--config", "--count"}},
        CompletionCase{"KeepFrequency", {"--k"}, {"--keep-frequency"}},
        CompletionCase{"CommandAfterOptions", {"--json", "--port", "/dev/x", "s"},
                       {"serial", "set", "status", "step", "store"}},
        CompletionCase{"OptionsAfterCommand", {"status", "--j"}, {"--json"}},
        CompletionCase{"NoSecondCommand", {"status", ""}, {}},
        // The argument of a command is free text, "-1" included.
        CompletionCase{"StepArgument", {"step", "-"}, {}},
        CompletionCase{"SetArgument", {"set", ""}, {}},
        CompletionCase{"OptionsAfterArgument", {"step", "-1", "--l"}, {"--log"}},
        // Option values.
        CompletionCase{"ConfigFile", {"--config", "my"}, {"my.cfg"}},
        CompletionCase{"LogFile", {"status", "--log", "mi"}, {"mine.log"}},
        CompletionCase{"NoNumbersOffered", {"status", "--every", ""}, {}},
        CompletionCase{"ValueThatLooksLikeAnOption", {"--log", "--json", "s"},
                       {"serial", "set", "status", "step", "store"}},
        // Bash splits "--option=value" at the "=" into three words.
        CompletionCase{"AttachedValue", {"--config", "=", "my"}, {"my.cfg"}},
        CompletionCase{"AttachedValueStarted", {"--log", "="}, {"mine.log", "my.cfg"}},
        CompletionCase{"CommandAfterAttachedValue", {"--port", "=", "/dev/x", "s"},
                       {"serial", "set", "status", "step", "store"}},
        // After "--" only the command.
        CompletionCase{"OptionsEnded", {"--", "--"}, {}},
        CompletionCase{"CommandAfterOptionsEnded", {"--", "ca"}, {"calc"}}),
    CaseName());

}  // namespace
}  // namespace e2e
