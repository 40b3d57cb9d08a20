// The shell completions of bash, zsh and fish, each run in its shell against
// the words typed so far, in a test directory that holds a few files: a
// table of cases every shell must complete alike, and the program's own
// table of commands and options (printed by command_table), so that a
// command or option the completions do not know fails here.

#include <glob.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

using Words = std::vector<std::string>;  ///< after "fe5680a"; the last is being typed
using Offers = std::vector<std::string>;

enum class Shell { Bash, Zsh, Fish };

std::string shellName(Shell shell) {
  return shell == Shell::Bash ? "Bash" : shell == Shell::Zsh ? "Zsh" : "Fish";
}

void PrintTo(Shell shell, std::ostream* out) { *out << shellName(shell); }

Offers sorted(Offers offers) {
  std::sort(offers.begin(), offers.end());
  return offers;
}

std::string shown(const Words& words) {
  std::string text = "fe5680a";
  for (const std::string& word : words) text += " [" + word + "]";
  return text;
}

// Bash splits "--option=value" at the "=" into three words.
Words asBashSplitsThem(const Words& words) {
  Words split;
  for (const std::string& word : words) {
    const std::size_t equals = word.find('=');
    if (!word.starts_with("--") || equals == std::string::npos) {
      split.push_back(word);
      continue;
    }
    split.push_back(word.substr(0, equals));
    split.push_back("=");
    if (equals + 1 < word.size() || &word == &words.back()) split.push_back(word.substr(equals + 1));
  }
  // "--log=" being typed: bash is on the "=" itself.
  if (!split.empty() && split.back().empty() && split.size() >= 2 && split[split.size() - 2] == "=") {
    split.pop_back();
  }
  return split;
}

// The program's own commands and options, as command_table prints them from
// the command line's tables: each with what follows it.
struct ProgramTable {
  Offers commands, options;  ///< sorted; options: the long names
  Offers commandsWithArgument, commandsWithFile, commandsWithOptionalFile, commandsWithout;
  Offers optionsWithValue, optionsWithout;  ///< short forms too
  Offers spellings;  ///< every option, long and short
};

ProgramTable readProgramTable() {
  ProgramTable table;
  TempDir dir;
  CommandRun run(dir, {}, FE5680A_COMMAND_TABLE);
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.dump();
  for (const std::string& line : linesOf(run.out())) {
    std::istringstream fields(line);
    std::string kind, name, extra;
    fields >> kind >> name >> extra;
    if (kind == "command") {
      table.commands.push_back(name);
      (extra == "argument"        ? table.commandsWithArgument
       : extra == "file"          ? table.commandsWithFile
       : extra == "optional-file" ? table.commandsWithOptionalFile
                                  : table.commandsWithout)
          .push_back(name);
    } else if (kind == "option") {
      if (name.starts_with("--")) table.options.push_back(name);
      table.spellings.push_back(name);
      (extra == "value" ? table.optionsWithValue : table.optionsWithout).push_back(name);
    } else {
      ADD_FAILURE() << "command_table printed: " << line;
    }
  }
  table.commands = sorted(table.commands);
  table.options = sorted(table.options);
  return table;
}

// Read once per test program.
const ProgramTable& programTable() {
  static const ProgramTable table = readProgramTable();
  return table;
}

class CompletionRun {
 protected:
  CompletionRun() {
    dir_.write("my.cfg", "COM1\n0\n");
    dir_.write("mine.log", "");
  }

  /// What the shell offers at the end of each line, sorted.
  std::vector<Offers> complete(Shell shell, const std::vector<Words>& lines) {
    std::vector<Offers> all;
    switch (shell) {
      case Shell::Bash:
        for (const Words& words : lines) all.push_back(completeInBash(words));
        break;
      case Shell::Fish:
        for (const Words& words : lines) all.push_back(completeInFish(words));
        break;
      case Shell::Zsh:
        all = completeInZsh(lines);
        break;
    }
    for (Offers& offers : all) offers = sorted(offers);
    return all;
  }

  /// The output of a shell run that must succeed quietly.
  std::string run(const std::vector<std::string>& arguments, const std::string& program) {
    CommandRun run(dir_, arguments, program);
    EXPECT_EQ(run.waitForExit(60s), ExitStatus::exited(0)) << run.dump();
    EXPECT_EQ(run.err(), "") << run.dump();
    return run.out();
  }

  Offers completeInBash(const Words& words) {
    std::vector<std::string> arguments = {
        "-c",
        "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _fe5680a;"
        " printf '%s\\n' \"${COMPREPLY[@]}\"",
        "bash", FE5680A_BASH_COMPLETION, "fe5680a"};
    const Words split = asBashSplitsThem(words);
    arguments.insert(arguments.end(), split.begin(), split.end());
    Offers offers;
    for (const std::string& line : linesOf(run(arguments, "/bin/bash"))) {
      if (!line.empty()) offers.push_back(line);
    }
    return offers;
  }

  // Fish offers "--log=mine.log" where the others offer the value alone: the
  // word's "--option=" is taken off, so that the cases hold for all three.
  Offers completeInFish(const Words& words) {
    std::vector<std::string> arguments = {
        "HOME=" + home_.path(), "XDG_CONFIG_HOME=" + home_.file("config"),
        "XDG_DATA_HOME=" + home_.file("data"), "/usr/bin/fish", "--no-config", "-c",
        // Only this completion: none of the machine's is loaded.
        "set fish_complete_path; source $argv[1];"
        " complete -C (string join ' ' -- fe5680a (string escape -- $argv[2..-2]) $argv[-1])",
        FE5680A_FISH_COMPLETION};
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::string attached;
    if (const std::size_t equals = words.back().find('=');
        words.back().starts_with("--") && equals != std::string::npos) {
      attached = words.back().substr(0, equals + 1);
    }
    Offers offers;
    for (std::string line : linesOf(run(arguments, "/usr/bin/env"))) {
      line = line.substr(0, line.find('\t'));  // the description
      if (!attached.empty() && line.starts_with(attached)) line.erase(0, attached.size());
      if (!line.empty()) offers.push_back(line);
    }
    return offers;
  }

  std::vector<Offers> completeInZsh(const std::vector<Words>& lines) {
    // The function file under the name zsh looks for, alone in a directory.
    const std::filesystem::path functions = home_.file("zsh-functions");
    std::filesystem::create_directory(functions);
    std::filesystem::copy_file(FE5680A_ZSH_COMPLETION, functions / "_fe5680a",
                               std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> arguments = {"-f", FE5680A_ZSH_DRIVER, functions.string()};
    for (const Words& words : lines) {
      std::string typed;
      for (const std::string& word : words) {
        // Typed as they stand: the cases hold nothing the shell would read.
        EXPECT_EQ(word.find_first_of(" \t\\'\"$`;&|<>()*?[]{}~#!"), std::string::npos) << word;
        if (&word != &words.front()) typed += ' ';
        typed += word;
      }
      arguments.push_back(typed);
    }
    std::vector<Offers> all(1);
    for (const std::string& line : linesOf(run(arguments, "/usr/bin/zsh"))) {
      if (line == "\x1e") {
        all.emplace_back();
      } else if (!line.empty()) {
        all.back().push_back(line);
      }
    }
    all.pop_back();  // after the last line's end
    EXPECT_EQ(all.size(), lines.size());
    all.resize(lines.size());
    return all;
  }

  TempDir dir_;
  TempDir home_;  ///< what the shells keep, away from the files they offer
};

// The serial devices offered for --port, as the completions find them.
Offers serialDevices() {
  Offers devices;
  for (const char* pattern : {"/dev/serial/by-id/*", "/dev/ttyUSB*", "/dev/ttyACM*", "/dev/ttyS*"}) {
    glob_t found{};
    if (::glob(pattern, 0, nullptr, &found) == 0) {
      for (std::size_t i = 0; i < found.gl_pathc; ++i) devices.emplace_back(found.gl_pathv[i]);
    }
    ::globfree(&found);
  }
  return devices;
}

struct CompletionCase {
  std::string name;
  Words words;
  Offers offered;
  /// Offered besides: the program's commands, or its option spellings,
  /// that start with this ("": every command).
  std::optional<std::string> commandsFrom = std::nullopt;
  std::optional<std::string> optionsFrom = std::nullopt;
};

void PrintTo(const CompletionCase& c, std::ostream* out) { *out << c.name; }

Offers offeredIn(const CompletionCase& c) {
  Offers offered = c.offered;
  const ProgramTable& table = programTable();
  for (const auto& [from, all] : {std::pair(c.commandsFrom, &table.commands), std::pair(c.optionsFrom, &table.spellings)}) {
    if (!from) continue;
    for (const std::string& word : *all) {
      if (word.starts_with(*from)) offered.push_back(word);
    }
  }
  return offered;
}

const Offers kFiles = {"mine.log", "my.cfg"};

const std::vector<CompletionCase> kCases = {
    {"Commands", {""}, {}, ""},
    {"CommandPrefix", {"st"}, {}, "st"},
    {"Options", {"--"}, {}, {}, "--"},
    {"ShortAndLongOptions", {"-"}, {}, {}, "-"},
    {"CommandAfterShortOption", {"-h", "wo"}, {}, "wo"},
    {"WordArgument", {"word", ""}, {}},
    {"OptionsAfterWordArgument", {"word", "32F0B146", "--j"}, {}, {}, "--j"},
    // restore's FILE and backup's optional one are file names.
    {"RestoreFile", {"restore", "m"}, kFiles},
    {"RestoreFileThatLooksLikeAnOption", {"restore", "--"}, {}},
    {"OptionsAfterRestoreFile", {"restore", "my.cfg", "--j"}, {}, {}, "--j"},
    {"BackupFile", {"backup", "my"}, {"my.cfg"}},
    {"OptionsInsteadOfBackupFile", {"backup", "--p"}, {}, {}, "--p"},
    {"BackupFileAfterAnOption", {"backup", "--port", "/dev/x", "mi"}, {"mine.log"}},
    {"NothingAfterBackupFile", {"backup", "my.cfg", ""}, {}},
    {"CalibrateArgument", {"calibrate", ""}, {}},
    {"OptionPrefix", {"--c"}, {}, {}, "--c"},
    {"KeepFrequency", {"--k"}, {}, {}, "--k"},
    {"CommandAfterOptions", {"--json", "--port", "/dev/x", "s"}, {}, "s"},
    {"OptionsAfterCommand", {"status", "--j"}, {}, {}, "--j"},
    {"NoSecondCommand", {"status", ""}, {}},
    // The argument of a command is free text, "-1" included.
    {"StepArgument", {"step", "-"}, {}},
    {"SetArgument", {"set", ""}, {}},
    {"OptionsAfterArgument", {"step", "-1", "--l"}, {}, {}, "--l"},
    {"DryRunAfterArgument", {"set", "10e6", "--d"}, {}, {}, "--d"},
    // Option values.
    {"ConfigFile", {"--config", "my"}, {"my.cfg"}},
    {"LogFile", {"status", "--log", "mi"}, {"mine.log"}},
    {"PortTyped", {"--port", "m"}, kFiles},
    {"Ports", {"--port", ""}, serialDevices()},
    {"NoNumbersOffered", {"status", "--every", ""}, {}},
    {"ValueThatLooksLikeAnOption", {"--log", "--json", "s"}, {}, "s"},
    // "--option=value" in one word.
    {"AttachedValue", {"--config=my"}, {"my.cfg"}},
    {"AttachedValueStarted", {"--log="}, kFiles},
    {"AttachedPorts", {"--port="}, serialDevices()},
    {"CommandAfterAttachedValue", {"--port=/dev/x", "s"}, {}, "s"},
    // After "--" only the command.
    {"OptionsEnded", {"--", "--"}, {}},
    {"CommandAfterOptionsEnded", {"--", "ca"}, {}, "ca"},
    {"NothingAfterOptionsEndedAndCommand", {"--", "status", "--"}, {}},
};

class Completion : public CompletionRun,
                   public ::testing::TestWithParam<std::tuple<Shell, CompletionCase>> {};

TEST_P(Completion, OffersWhatMayStandThere) {
  const auto& [shell, c] = GetParam();
  EXPECT_EQ(complete(shell, {c.words}).front(), sorted(offeredIn(c))) << shown(c.words);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Shell, CompletionCase>>& param) {
  return shellName(std::get<0>(param.param)) + "_" + std::get<1>(param.param).name;
}

INSTANTIATE_TEST_SUITE_P(Shells, Completion,
                         ::testing::Combine(::testing::Values(Shell::Bash, Shell::Zsh, Shell::Fish),
                                            ::testing::ValuesIn(kCases)),
                         caseName);

class CompletionTable : public CompletionRun, public ::testing::TestWithParam<Shell> {};

// The commands and options of the program's own table: all of them offered,
// each one's argument or value known for what it is.
TEST_P(CompletionTable, KnowsEveryCommandAndOptionOfTheProgram) {
  const ProgramTable& table = programTable();
  const Offers& commands = table.commands;
  const Offers& options = table.options;
  ASSERT_FALSE(commands.empty());
  ASSERT_FALSE(options.empty());

  struct Expectation {
    Words words;
    Offers offered;
    bool noCommandOnly = false;  ///< only: no command word among the offers
  };
  std::vector<Expectation> expected = {{{""}, commands}, {{"--"}, options}};
  for (const std::string& command : table.commandsWithArgument) {
    expected.push_back({{command, ""}, {}});
    expected.push_back({{command, "-"}, {}});  // its argument, even when it looks like an option
    expected.push_back({{command, "x", "--"}, options});
  }
  // A file name: the files of the directory, even for a word that looks
  // like an option; then the options.
  for (const std::string& command : table.commandsWithFile) {
    expected.push_back({{command, ""}, kFiles});
    expected.push_back({{command, "--"}, {}});
    expected.push_back({{command, "x", "--"}, options});
  }
  // A file name or an option; once it is given, options only.
  for (const std::string& command : table.commandsWithOptionalFile) {
    expected.push_back({{command, ""}, kFiles});
    expected.push_back({{command, "--"}, options});
    expected.push_back({{command, "x", ""}, {}});
    expected.push_back({{command, "x", "--"}, options});
  }
  for (const std::string& command : table.commandsWithout) {
    expected.push_back({{command, ""}, {}});
    expected.push_back({{command, "--"}, options});
  }
  for (const std::string& option : table.optionsWithValue) {
    expected.push_back({{option, ""}, {}, true});
    expected.push_back({{option, "s"}, {}, true});
    expected.push_back({{option, "x", ""}, commands});
  }
  for (const std::string& option : table.optionsWithout) expected.push_back({{option, ""}, commands});

  std::vector<Words> lines;
  for (const Expectation& e : expected) lines.push_back(e.words);
  const std::vector<Offers> offers = complete(GetParam(), lines);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i].noCommandOnly) {
      for (const std::string& offer : offers[i]) {
        EXPECT_FALSE(std::binary_search(commands.begin(), commands.end(), offer))
            << shown(expected[i].words) << " offers the command " << offer << " as the option's value";
      }
    } else {
      EXPECT_EQ(offers[i], expected[i].offered) << shown(expected[i].words);
    }
  }
}

std::string testName(const ::testing::TestParamInfo<Shell>& shell) { return shellName(shell.param); }

INSTANTIATE_TEST_SUITE_P(Shells, CompletionTable, ::testing::Values(Shell::Bash, Shell::Zsh, Shell::Fish),
                         testName);

}  // namespace
}  // namespace e2e
