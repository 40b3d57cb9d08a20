#include "platform/closing_window.h"

namespace platform {

// A terminal, a terminal emulator's window included, outlives the program
// and keeps its last lines: nothing to wait for.
bool consoleWindowClosesAtExit() { return false; }

void waitForKeyToClose() {}

}  // namespace platform
