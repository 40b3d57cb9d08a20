/*
 * Builds the program's console over the process's standard input and output handles; the caller
 * owns it.
 */
#include "platform/terminal.h"

#include "platform/windows/windows_console.h"

namespace platform {

std::unique_ptr<Console> openTerminal() {
  return std::make_unique<WindowsConsole>(::GetStdHandle(STD_INPUT_HANDLE),
                                          ::GetStdHandle(STD_OUTPUT_HANDLE));
}

}  // namespace platform
