// fe5680a: operates an FE-5680A rubidium frequency standard. Without a
// command, from the keyboard (FE5680A.CFG in the current directory says which
// port and which start-up frequency); with one, runs that command and ends.

#include <string>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "app/command_mode.h"
#include "app/exit_status.h"
#include "app/interactive.h"
#include "platform/fd_stream.h"
#include "platform/standard_descriptors.h"

int main(int argc, char** argv) {
  // Before anything is opened: no file or port may become the keyboard or
  // the screen, nor stdout or stderr. Without /dev/null there is nothing safe
  // to run with.
  if (!platform::prepareStandardDescriptors()) return 1;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto parsed = app::parseCommandLine(arguments);
  if (const auto* error = std::get_if<app::UsageError>(&parsed)) {
    platform::FdOstream(2) << app::usageErrorLine(*error) << '\n';
    return app::kExitUsage;
  }
  const app::CommandLine& commandLine = std::get<app::CommandLine>(parsed);
  switch (commandLine.action) {
    case app::CommandLine::Action::Help:
      platform::FdOstream(1) << app::usageText();
      return app::kExitDone;
    case app::CommandLine::Action::Version:
      platform::FdOstream(1) << app::versionLine() << '\n';
      return app::kExitDone;
    case app::CommandLine::Action::Run:
      break;
  }
  if (commandLine.command == app::Command::None) return app::runInteractive(commandLine);
  return app::runCommand(commandLine);
}
