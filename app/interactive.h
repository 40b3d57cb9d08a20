#pragma once
// The interactive program: title screen, start-up, the key loop.

namespace app {

struct CommandLine;

/// Runs the program at the keyboard until it ends; gives the exit status.
int runInteractive(const CommandLine& commandLine);

}  // namespace app
