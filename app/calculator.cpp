/*
 * Runs one expression through the number entry with 0 on the stack, on a console that holds
 * printed text back, and writes the resulting top after that text.
 */
#include "app/calculator.h"

#include "app/command_entry_console.h"
#include "numentry/number_entry.h"
#include "numentry/number_text.h"

namespace app {

int runCalculator(const std::string& expression, std::ostream& out, std::ostream& err) {
  CommandEntryConsole console(out, err, kCalculatorHeldOutput);
  numentry::NumberEntry entry(console);
  const CommandEntry result = runCommandEntry(entry, console, expression, 0, 0, err);
  if (result.value) {
    out << numentry::NumberText(*result.value, 15) << '\n';
    out.flush();
  }
  return result.status;
}

}  // namespace app
