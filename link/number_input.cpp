/*
 * Runs the operator's typed entries and sorts out how they end. A finished entry gives its value,
 * an abandoned one is refused and gives nullopt, and the other endings leave by an exception
 * through the callers.
 */
#include "link/number_input.h"

#include <optional>
#include <utility>

#include "link/program_end.h"
#include "link/session.h"
#include "link/status.h"
#include "numentry/number_entry.h"
#include "numentry/typed_line.h"

namespace devicelink {

std::optional<double> enterNumber(Session& session, double start) {
  switch (session.entry.run(start, session.device.ReferenceFrequency)) {
    case numentry::EntryEnd::Done: break;
    // endProgram always throws, so control does not fall into the Abandoned case.
    case numentry::EntryEnd::EndProgram: endProgram();
    case numentry::EntryEnd::Abandoned:
      refuseChange(session, kEntryAbandoned);
      return std::nullopt;
    case numentry::EntryEnd::EndOfInput: endOfInput();
  }
  // The result is left on the entry's stack, not returned by run.
  return session.entry.top();
}

std::optional<std::string> enterText(Session& session) {
  numentry::EntryLine item = numentry::readTypedItem(session.entryConsole);
  switch (item.end) {
    case numentry::EntryLine::End::Enter: break;
    case numentry::EntryLine::End::Abandoned:
      refuseChange(session, kEntryAbandoned);
      return std::nullopt;
    case numentry::EntryLine::End::EndOfInput: endOfInput();
  }
  return std::move(item.text);
}

}  // namespace devicelink
