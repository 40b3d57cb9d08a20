// Prints the command line's commands and options, one a line, for the shell
// completion tests: "command WORD" with " argument" when free text follows,
// " file" when a file name does, " optional-file" when one may; "option
// NAME" with " value" when one follows. Built, never installed.

#include <cstdio>

#include "app/command_line.h"

int main() {
  for (const app::CommandName& name : app::kCommandNames) {
    std::printf("command %.*s%s\n", static_cast<int>(name.word.size()), name.word.data(),
                name.argument == app::Argument::Text           ? " argument"
                : name.argument == app::Argument::File         ? " file"
                : name.argument == app::Argument::OptionalFile ? " optional-file"
                                                               : "");
  }
  for (const app::OptionSpelling& option : app::optionSpellings()) {
    std::printf("option %.*s%s\n", static_cast<int>(option.name.size()), option.name.data(),
                option.takesValue ? " value" : "");
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
