// fe5680a: operates an FE-5680A rubidium frequency standard from the
// keyboard. No arguments; FE5680A.CFG in the current directory says which
// port and which start-up frequency.

#include <csignal>

#include "app/command_loop.h"
#include "app/screens.h"
#include "link/entry_console_adapter.h"
#include "link/program_end.h"
#include "link/session.h"
#include "link/startup.h"
#include "numentry/number_entry.h"
#include "platform/posix_terminal.h"
#include "platform/standard_descriptors.h"

int main() {
  // Before anything is opened: no file or port may become the keyboard or
  // the screen. Without /dev/null there is nothing safe to run with.
  if (!platform::prepareStandardDescriptors()) return 1;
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
  // The screen went away (as in "fe5680a | head -1"): the status a shell
  // reports for a program that SIGPIPE ended, as pipelines expect, although
  // the program ended the normal way.
  constexpr int kScreenLostStatus = 128 + SIGPIPE;
  if (status == 0 && terminal.screenLost()) status = kScreenLostStatus;
  return status;
}
