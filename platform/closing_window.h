#pragma once
// A console window that was made for the program alone closes when the
// program ends: started by a double click, its last lines (an error) would
// be gone before anyone could read them.

namespace platform {

/// What the system tells about the program's console window.
struct ConsoleWindowFacts {
  bool windowIsOwn = false;          ///< the console window's owner is this process
  unsigned processesOnConsole = 0;   ///< processes sharing the console, this one included
  bool inputIsConsole = false;       ///< standard input is that console
  bool outputIsConsole = false;      ///< standard output is that console
};

/// True only when the window was made for this program and closes with it:
/// the window is its own, no other process (a shell) shares the console,
/// and neither standard input nor standard output is redirected. A program
/// started from cmd, PowerShell or a terminal never qualifies.
bool windowClosesWithProgram(const ConsoleWindowFacts& facts);

/// windowClosesWithProgram for this process's console, as the system tells
/// it now. Always false on POSIX, where a terminal outlives its programs.
bool consoleWindowClosesAtExit();

/// Waits until a key is pressed in the console (keys typed before are
/// dropped first); returns at once when no key can come. Does nothing on
/// POSIX. Only for a window for which consoleWindowClosesAtExit holds.
void waitForKeyToClose();

}  // namespace platform
