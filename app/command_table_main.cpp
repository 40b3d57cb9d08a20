// Prints the command line's commands and options, one a line, for the shell
// completion tests: "command WORD" with " argument" when free text follows,
// " file" when a file name does, " optional-file" when one may; "option
// NAME" with " value" when one follows. Built, never installed.

#include <cstdio>

#include "app/command_line.h"

namespace {

// What the completions offer after the command word.
const char* completionKind(app::Argument argument) {
  switch (argument) {
    case app::Argument::None:
      return "";
    case app::Argument::Expression:
    case app::Argument::Text:
    case app::Argument::WholeNumber:
    case app::Argument::TuningWord:
    case app::Argument::Hertz:
      return " argument";
    case app::Argument::File:
      return " file";
    case app::Argument::OptionalFile:
      return " optional-file";
  }
  return " unknown";
}

}  // namespace

int main() {
  for (const app::CommandRow& row : app::kCommandRows) {
    std::printf("command %.*s%s\n", static_cast<int>(row.word.size()), row.word.data(), completionKind(row.argument));
  }
  for (const app::OptionSpelling& option : app::optionSpellings()) {
    std::printf("option %.*s%s\n", static_cast<int>(option.name.size()), option.name.data(),
                option.takesValue ? " value" : "");
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
