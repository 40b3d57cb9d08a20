#include "app/interactive.h"

#include <memory>

#include "app/command_line.h"
#include "app/command_loop.h"
#include "app/exit_status.h"
#include "app/screens.h"
#include "link/entry_console_adapter.h"
#include "link/program_end.h"
#include "link/session.h"
#include "link/startup.h"
#include "numentry/number_entry.h"
#include "platform/terminal.h"

namespace app {

int runInteractive(const CommandLine& commandLine) {
  // Raw keyboard until every way out.
  const std::unique_ptr<platform::Console> ownTerminal = platform::openTerminal();
  platform::Console& terminal = *ownTerminal;
  devicelink::EntryConsoleAdapter entryConsole(terminal);
  numentry::NumberEntry numberEntry(entryConsole);
  devicelink::Session session(terminal, entryConsole, numberEntry);

  int status = 0;
  try {
    terminal.clearScreen();
    terminal.setForeground(14);
    showTitleScreen(terminal, buildInfo());
    // Written before anything is sent: a screen that is already gone ends
    // the run before the device hears the start-up.
    terminal.flush();
    devicelink::startDeviceLink(session, linkSettingsOf(commandLine));
    commandLoop(session);
  } catch (const devicelink::ProgramEnd& end) {
    if (end.asQuit) quit(session);
    status = end.status;
  }
  terminal.flush();
  if (status == 0 && terminal.screenLost()) status = kExitOutputLost;
  return status;
}

}  // namespace app
