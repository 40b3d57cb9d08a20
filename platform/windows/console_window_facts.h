#pragma once
// What Windows tells about the program's console window, for
// consoleWindowClosesAtExit (platform/closing_window.h).

#include "platform/closing_window.h"

namespace platform {

/// The facts as the system gives them now: the owner of GetConsoleWindow(),
/// GetConsoleProcessList's count, whether the standard input and output
/// handles are consoles.
ConsoleWindowFacts consoleWindowFacts();

}  // namespace platform
