// Command mode end to end: the program run without a terminal, as from a
// script or cron, against the simulator. What reaches the device is read
// from the simulator's log; stdout, stderr and the exit status are exact.

#include <signal.h>

#include <string>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

class CommandMode : public EndToEnd {};

// ------------------------------------------------------------ usage errors

struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string reason;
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
                      UsageCase{"OptionWithoutValue", {"status", "--every"}, "option '--every' needs a value"}),
    CaseName());

// ------------------------------------------------------- help and version

TEST_F(CommandMode, HelpPrintsTheUsageOnStdout) {
  CommandResult result = runCommand({"--help"});
  EXPECT_EQ(result.status, ExitStatus::exited(0));
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.out.starts_with("Usage: fe5680a [OPTION...]\n       fe5680a [OPTION...] COMMAND [ARGUMENT]\n"))
      << result.out;
  for (const char* word : {"status", "set EXPR", "step N", "ref EXPR", "store", "serial TEXT", "calc EXPR",
                           "--port PATH", "--config FILE", "--log FILE", "--json", "--every SECONDS",
                           "--count N", "--help", "--version"}) {
    EXPECT_NE(result.out.find(word), std::string::npos) << word;
  }
  // After a command too: nothing runs.
  CommandResult after = runCommand({"status", "--help"});
  EXPECT_EQ(after.status, ExitStatus::exited(0));
  EXPECT_EQ(after.out, result.out);
}

TEST_F(CommandMode, VersionPrintsNameAndVersion) {
  CommandResult result = runCommand({"--version"});
  EXPECT_EQ(result.status, ExitStatus::exited(0));
  EXPECT_EQ(result.out, std::string("fe5680a ") + FE5680A_VERSION + "\n");
  EXPECT_EQ(result.err, "");
}

// -------------------------------------------------------------------- calc

struct CalcCase {
  const char* name;
  std::string expression;
  std::string out;
  std::string err;
  int status;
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
