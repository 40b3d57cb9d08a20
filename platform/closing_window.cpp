#include "platform/closing_window.h"

namespace platform {

bool windowClosesWithProgram(const ConsoleWindowFacts& facts) {
  // A shell shares its console with the programs it starts; a console of
  // one process was made for it.
  return facts.windowIsOwn && facts.processesOnConsole == 1 && facts.inputIsConsole &&
         facts.outputIsConsole;
}

}  // namespace platform
