#include "app/command_mode.h"

#include <iostream>

#include "app/calculator.h"
#include "app/command_line.h"
#include "app/exit_status.h"

namespace app {

int runCommand(const CommandLine& commandLine) {
  switch (commandLine.command) {
    case Command::Calc:
      return runCalculator(commandLine.argument, std::cout, std::cerr);
    default:
      std::cerr << "fe5680a: this command does not work yet\n";
      return kExitUsage;
  }
}

}  // namespace app
