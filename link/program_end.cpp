#include "link/program_end.h"

#include <string>

#include "link/session.h"

namespace devicelink {

void fatalError(Session& session, int number, std::string_view place) {
  platform::Console& console = session.console;
  console.endLine();
  console.setColours(7, 0);
  std::string message = "Error " + std::to_string(number) + " at pgm-ctr: ";
  message += place;
  console.write(message);
  console.endLine();
  console.flush();
  throw ProgramEnd{number, false};
}

void endProgram() { throw ProgramEnd{0, false}; }

void endOfInput() { throw ProgramEnd{0, true}; }

}  // namespace devicelink
