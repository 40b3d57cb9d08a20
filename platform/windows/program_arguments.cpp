#include "platform/program_arguments.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace platform {

std::vector<std::string> programArguments(int, char**) {
  // argv is in the ANSI code page, which may not hold the names typed.
  return commandLineArguments(::GetCommandLineW());
}

}  // namespace platform
