// fe5680a: operates an FE-5680A rubidium frequency standard from the
// keyboard. No arguments; FE5680A.CFG in the current directory says which
// port and which start-up frequency.

#include "app/command_loop.h"
#include "app/screens.h"
#include "link/entry_console_adapter.h"
#include "link/program_end.h"
#include "link/session.h"
#include "link/startup.h"
#include "numentry/number_entry.h"
#include "platform/posix_terminal.h"

int main() {
  platform::PosixTerminal terminal;  // raw keyboard until every way out
  devicelink::EntryConsoleAdapter entryConsole(terminal);
  numentry::NumberEntry numberEntry(entryConsole);
  devicelink::Session session(terminal, entryConsole, numberEntry);

  int status = 0;
  try {
    terminal.clearScreen();
    terminal.setForeground(14);
    app::showTitleScreen(terminal, app::buildInfo());
    devicelink::startDeviceLink(session);
    app::commandLoop(session);
  } catch (const devicelink::ProgramEnd& end) {
    if (end.asQuit) app::quit(session);
    status = end.status;
  }
  terminal.flush();
  return status;
}
