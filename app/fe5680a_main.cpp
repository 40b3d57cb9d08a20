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
#include "platform/program_arguments.h"
#include "platform/standard_descriptors.h"

namespace {

// What --help and --version print; a text that could not be written (a full
// disk, a reader gone) is no success.
int printOnStdout(const std::string& text) {
  platform::FdOstream out(1);
  out << text << std::flush;
  return out ? app::kExitDone : app::kExitOutputLost;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: no file or port may become the keyboard or
  // the screen, nor stdout or stderr. Without /dev/null there is nothing safe
  // to run with.
  if (!platform::prepareStandardDescriptors()) return 1;
  const std::vector<std::string> arguments = platform::programArguments(argc, argv);
  const auto parsed = app::parseCommandLine(arguments);
  if (const auto* error = std::get_if<app::UsageError>(&parsed)) {
    platform::FdOstream(2) << app::usageErrorLine(*error) << '\n';
    return app::kExitUsage;
  }
  const app::CommandLine& commandLine = std::get<app::CommandLine>(parsed);
  switch (commandLine.action) {
    case app::CommandLine::Action::Help:
      return printOnStdout(app::usageText());
    case app::CommandLine::Action::Version:
      return printOnStdout(app::versionText());
    case app::CommandLine::Action::Run:
      break;
  }
  if (commandLine.command == app::Command::None) return app::runInteractive(commandLine);
  return app::runCommand(commandLine);
}
