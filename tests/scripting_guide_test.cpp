// The scripting guide, docs/scripting.md, and the calibration guide,
// docs/calibration.md, run against the simulator: every example in each runs
// as the guide says and prints what the guide shows.
//
// The guide marks its examples in the fence's info string:
//   ```sh run        a bash script (errexit, nounset, pipefail); must end
//                    with status 0
//   ```crontab run   crontab lines: each command after the five time fields
//                    runs with /bin/sh, as cron runs it (no "%" allowed,
//                    which cron would turn into a line end)
//   ```text output   right after a run block: its stdout, then its stderr,
//                    exactly, "<time>" standing for any UTC timestamp
//                    with milliseconds
// All examples of a guide share one directory, in the guide's order, as a reader
// following along would: FE5680A.CFG naming COM1, COM1 a link to the
// simulator, HOME the directory, fe5680a on the PATH.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

struct Block {
  int line = 0;  // of the opening fence
  std::string info;
  std::string text;
};

std::vector<Block> fencedBlocks(const std::string& guide) {
  std::vector<Block> blocks;
  std::istringstream in(guide);
  std::string line;
  int number = 0;
  std::optional<Block> open;
  while (std::getline(in, line)) {
    ++number;
    if (line.starts_with("```")) {
      if (open) {
        blocks.push_back(*open);
        open.reset();
      } else {
        open = Block{number, line.substr(3), {}};
      }
    } else if (open) {
      open->text += line + "\n";
    }
  }
  EXPECT_FALSE(open) << "unclosed block at line " << open->line;
  return blocks;
}

std::string readGuide(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "<time>" matches a UTC timestamp; everything else literally.
bool matchesOutput(std::string_view actual, std::string_view expected) {
  static constexpr std::string_view kTime = "<time>";
  constexpr std::size_t kTimestampLength = 24;
  for (;;) {
    const std::size_t next = expected.find(kTime);
    if (next == std::string_view::npos) return actual == expected;
    if (actual.substr(0, next) != expected.substr(0, next)) return false;
    actual.remove_prefix(next);
    if (!isUtcTimestamp(actual.substr(0, kTimestampLength))) return false;
    actual.remove_prefix(kTimestampLength);
    expected.remove_prefix(next + kTime.size());
  }
}

// The command of a crontab line: what follows the five time fields.
std::optional<std::string> cronCommand(const std::string& line) {
  std::istringstream fields(line);
  std::string field;
  for (int i = 0; i < 5; ++i) {
    if (!(fields >> field)) return std::nullopt;
  }
  std::string command;
  std::getline(fields, command);
  const std::size_t start = command.find_first_not_of(' ');
  if (start == std::string::npos) return std::nullopt;
  return command.substr(start);
}

class Guide : public EndToEnd {
 protected:
  void runEveryExample(const char* path);
};

void Guide::runEveryExample(const char* path) {
  const std::string guide = readGuide(path);
  ASSERT_FALSE(guide.empty()) << "cannot read " << path;
  const std::string name = std::string(path).substr(std::string(path).rfind("/docs/") + 1);
  writeConfig();
  ASSERT_TRUE(startSimulator());
  const std::string binaries = programPath().substr(0, programPath().rfind('/'));
  const std::string prelude = "export PATH='" + binaries + "':\"$PATH\" HOME='" + dir_.path() + "'\n";

  const std::vector<Block> blocks = fencedBlocks(guide);
  int examples = 0;
  std::optional<std::string> lastOutput;  // of the run block just before
  for (const Block& block : blocks) {
    SCOPED_TRACE(name + " line " + std::to_string(block.line));
    if (block.info == "text output") {
      ASSERT_TRUE(lastOutput) << "an output block follows no run block";
      EXPECT_TRUE(matchesOutput(*lastOutput, block.text))
          << "printed:\n" << *lastOutput << "the guide shows:\n" << block.text;
      lastOutput.reset();
      continue;
    }
    lastOutput.reset();
    std::vector<std::string> scripts;
    std::string shell;
    if (block.info == "sh run") {
      shell = "/bin/bash";
      scripts.push_back("set -euo pipefail\n" + prelude + block.text);
    } else if (block.info == "crontab run") {
      shell = "/bin/sh";
      std::istringstream lines(block.text);
      for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.starts_with("#")) continue;
        EXPECT_EQ(line.find('%'), std::string::npos) << "cron turns % into a line end: " << line;
        std::optional<std::string> command = cronCommand(line);
        ASSERT_TRUE(command) << "not a crontab line: " << line;
        scripts.push_back(prelude + *command);
      }
    } else {
      continue;
    }
    ++examples;
    std::string output;
    for (const std::string& script : scripts) {
      CommandResult result = runCommand({"-c", script}, 60s, shell);
      EXPECT_EQ(result.status, ExitStatus::exited(0)) << block.text << "stdout:\n"
                                                      << result.out << "stderr:\n" << result.err;
      output += result.out + result.err;
    }
    lastOutput = output;
  }
  EXPECT_GE(examples, 1) << "the guide marks no example";
}

using ScriptingGuide = Guide;
using CalibrationGuide = Guide;

TEST_F(ScriptingGuide, EveryExampleRunsAndPrintsWhatTheGuideShows) { runEveryExample(FE5680A_SCRIPTING_GUIDE); }

TEST_F(CalibrationGuide, EveryExampleRunsAndPrintsWhatTheGuideShows) {
  runEveryExample(FE5680A_CALIBRATION_GUIDE);
}

}  // namespace
}  // namespace e2e
