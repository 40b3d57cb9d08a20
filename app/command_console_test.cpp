#include "app/command_console.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/command_entry_console.h"
#include "link/program_end.h"
#include "link/session.h"
#include "numentry/number_entry.h"

namespace app {
namespace {

TEST(CommandConsole, WritesWholeLinesAndNothingOfTheScreen) {
  std::ostringstream err;
  CommandConsole console(err);
  console.clearScreen();
  console.setForeground(14);
  console.moveToColumn(2);
  console.endLine();  // at the start of a line: no empty line
  console.write("Should be in the range ");
  console.setColours(7, 0);
  console.write("of 50255000Hz to 50255100Hz");
  console.flush();  // an unfinished line waits for its end
  EXPECT_EQ(err.str(), "");
  console.endLine();
  console.endLine();
  EXPECT_EQ(err.str(), "Should be in the range of 50255000Hz to 50255100Hz\n");
  console.write("cut");
  console.finish();
  EXPECT_EQ(err.str(), "Should be in the range of 50255000Hz to 50255100Hz\ncut\n");
  // No keys: input has ended at once.
  EXPECT_EQ(console.pollKey().kind, platform::KeyPoll::Kind::EndOfInput);
  EXPECT_EQ(console.readLine(255), platform::TypedLine::endOfInput());
}

// A fatal error reads on stderr exactly as on the screen, without colours.
TEST(CommandConsole, FatalErrorIsOneLine) {
  std::ostringstream err, out;
  CommandConsole console(err);
  CommandEntryConsole entryConsole(out, out);
  numentry::NumberEntry entry(entryConsole);
  devicelink::Session session(console, entryConsole, entry);
  session.reporting = devicelink::Reporting::Command;
  try {
    devicelink::fatalError(session, devicelink::kDeviceTimeout, devicelink::Place::QueryStatus,
                           "no answer from the device for 2 seconds");
  } catch (const devicelink::ProgramEnd& end) {
    EXPECT_EQ(end.status, 24);
  }
  EXPECT_EQ(err.str(), "Error 24 at pgm-ctr: queryStatus (no answer from the device for 2 seconds)\n");
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace app
