#pragma once
// The program's own keyboard and screen, whichever system it runs on.

#include <memory>

#include "platform/console.h"

namespace platform {

/// The console of the interactive program on standard input and output:
/// raw keys from a terminal (or the bytes of a pipe or a file, in order),
/// the screen drawn with colours and cursor moves, and the terminal's own
/// settings put back on every way out (POSIX: the terminal's modes and
/// paste mode, on every signal too; Windows: the console's modes and
/// colours, also when the window closes or the program crashes). The build
/// takes the host's implementation (PosixTerminal, WindowsConsole).
std::unique_ptr<Console> openTerminal();

}  // namespace platform
