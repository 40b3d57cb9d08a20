/*
 * Gathers written text and passes it on one whole line at a time.
 */
#include "app/command_console.h"

namespace app {

void CommandConsole::finish() {
  endLine();
  out_.flush();
}

void CommandConsole::endLine() {
  if (line_.empty()) return;
  out_ << line_ << '\n';
  line_.clear();
}

}  // namespace app
