// Prints the command line's commands and options, one a line, for the shell
// completion tests: "command WORD" with " argument" when one follows,
// "option NAME" with " value" when one follows. Built, never installed.

#include <cstdio>

#include "app/command_line.h"

int main() {
  for (const app::CommandName& name : app::kCommandNames) {
    std::printf("command %.*s%s\n", static_cast<int>(name.word.size()), name.word.data(),
                name.takesArgument ? " argument" : "");
  }
  for (const app::OptionSpelling& option : app::optionSpellings()) {
    std::printf("option %.*s%s\n", static_cast<int>(option.name.size()), option.name.data(),
                option.takesValue ? " value" : "");
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
