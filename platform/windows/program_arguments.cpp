#include "platform/program_arguments.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace platform {

std::vector<std::string> programArguments(int argc, char** argv) {
  if (std::optional<std::vector<std::string>> arguments = commandLineArguments(::GetCommandLineW())) {
    return *arguments;
  }
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace platform
