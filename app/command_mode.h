#pragma once
// Command mode: one command from the command line, then the program ends.
// No screen clear, no colours, no raw mode, no start-up frequency.

namespace app {

struct CommandLine;

/// Runs the command of `commandLine` (not Command::None); gives the exit
/// status (exit_status.h).
int runCommand(const CommandLine& commandLine);

}  // namespace app
