/*
 * Gets a number or a text item from the operator for the link's operations, turning the end of
 * input into a throw so that callers go on only with a value.
 */
#include "link/number_input.h"

#include <optional>

#include "link/program_end.h"
#include "link/session.h"
#include "numentry/number_entry.h"
#include "numentry/typed_line.h"

namespace devicelink {

double enterNumber(Session& session, double start) {
  switch (session.entry.run(start, session.device.ReferenceFrequency)) {
    case numentry::EntryEnd::Done: break;
    // Neither this call nor the next returns, so no case falls through.
    case numentry::EntryEnd::EndProgram: endProgram();
    case numentry::EntryEnd::EndOfInput: endOfInput();
  }
  return session.entry.top();
}

std::string enterText(Session& session) {
  std::optional<std::string> item = numentry::readTypedItem(session.entryConsole);
  if (!item) endOfInput();
  return *item;
}

}  // namespace devicelink
