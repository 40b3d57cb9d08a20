/*
 * Ends the program by throwing ProgramEnd, so the callers' stack unwinds up to the handler that
 * catches it. fatalError first writes the error line, then the hint, and may wait for a key; the
 * two plain endings write nothing.
 */
#include "link/program_end.h"

#include <string>

#include "link/hints.h"
#include "link/screen_text.h"
#include "link/session.h"
#include "platform/closing_window.h"

namespace devicelink {

std::string_view placeName(Place place) {
  switch (place) {
    case Place::StartDeviceLink: return "startDeviceLink";
    case Place::OpenDeviceLink: return "openDeviceLink";
    case Place::QueryStatus: return "queryStatus";
    case Place::SendFrequencyCommand: return "sendFrequencyCommand";
    case Place::EnterReferenceFrequency: return "enterReferenceFrequency";
    case Place::StoreInEeprom: return "storeInEeprom";
    case Place::EnterSerialNumber: return "enterSerialNumber";
    case Place::OpenSessionLog: return "openSessionLog";
  }
  // Reached only by a value outside the enumerators, as each of the cases returns.
  return "?";
}

std::string errorLine(int number, Place place, std::string_view detail) {
  std::string message = "Error " + std::to_string(number) + " at pgm-ctr: ";
  message += placeName(place);
  if (!detail.empty()) {
    // Details quote what the device, FE5680A.CFG or the file system gave.
    message += " (";
    message += screenSafe(detail);
    message += ")";
  }
  return message;
}

void fatalError(Session& session, int number, Place place, std::string_view detail, std::string_view hint) {
  platform::Console& console = session.console;
  console.endLine();
  console.setColours(7, 0);
  const std::string message = errorLine(number, place, detail);
  console.write(message);
  console.endLine();
  // The error line stays first and as it is; the remedy follows.
  while (!hint.empty()) {
    const std::size_t end = hint.find('\n');
    console.write(screenSafe(hint.substr(0, end)));
    console.endLine();
    hint = end == std::string_view::npos ? std::string_view() : hint.substr(end + 1);
  }
  // A window made for the program alone would take the message with it.
  if (platform::consoleWindowClosesAtExit()) {
    console.write(kCloseWindowPrompt);
    console.endLine();
    // Flushed before the wait, or the message could still be unseen while the program blocks.
    console.flush();
    platform::waitForKeyToClose();
  }
  console.flush();
  throw ProgramEnd{number, false};
}

void endProgram() { throw ProgramEnd{0, false}; }

// Carries the same number as endProgram; only the flag tells the two apart.
void endOfInput() { throw ProgramEnd{0, true}; }

}  // namespace devicelink
