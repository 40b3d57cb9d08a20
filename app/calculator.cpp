#include "app/calculator.h"

#include "app/command_entry_console.h"
#include "app/exit_status.h"
#include "numentry/number_entry.h"
#include "numentry/number_text.h"

namespace app {

int runCalculator(const std::string& expression, std::ostream& out, std::ostream& err) {
  CommandEntryConsole console(out);
  numentry::NumberEntry entry(console);
  console.setLine(expression);
  const numentry::EntryEnd end = entry.run(0, 0);
  console.finish();
  switch (end) {
    case numentry::EntryEnd::Done:
      out << numentry::NumberText(entry.top(), 15) << '\n';
      out.flush();
      return kExitDone;
    case numentry::EntryEnd::EndProgram:
      return kExitDone;
    case numentry::EntryEnd::EndOfInput:
      break;
  }
  err << console.takeRestartMessage().value_or("the line was not finished") << '\n';
  err.flush();
  return kExitRefused;
}

}  // namespace app
