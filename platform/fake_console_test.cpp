/*
 * Checks the scripted console that other tests can build on: the markers in its transcript, the
 * order in which keys and pauses are played, line entry with history, break keys and the lost
 * screen. Each test queues its whole script first and then consumes it call by call, so every
 * expectation depends on what the calls before it took.
 */
#include "platform/fake_console.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/key_decoder.h"

namespace platform {
namespace {

TEST(FakeConsole, TranscriptMarksEveryDrawingOperation) {
  FakeConsole console;
  console.clearScreen();
  console.setForeground(14);
  console.moveToColumn(2);
  console.write("Error 5");
  console.endLine();
  console.setColours(7, 0);
  console.write("x");
  EXPECT_EQ(console.transcript(), "{CLS}{FG 14}{COL 2}Error 5\n{FG 7 BG 0}x");
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"{CLS}{FG 14}{COL 2}Error 5", "{FG 7 BG 0}x"}));
  // setColours replaced the 14 that setForeground had set.
  EXPECT_EQ(console.foreground(), 7);
  EXPECT_EQ(console.background(), 0);
}

TEST(FakeConsole, PlaysKeysPausesAndLinesInOrder) {
  FakeConsole console;
  console.typeKeys("F");
  // The Backspace takes back the "2", so the line entered is "13" though four characters were
  // typed before Enter.
  console.typeLine("12\b3");
  console.pause(2);
  console.typeKey(extendedKey(scan::kF1));
  console.typeKeys("q");

  EXPECT_EQ(console.pollKey().text, "F");
  EXPECT_EQ(console.readLine(255), TypedLine::entered("13"));
  EXPECT_EQ(console.pollKey().kind, KeyPoll::Kind::Nothing);
  EXPECT_EQ(console.pollKey().kind, KeyPoll::Kind::Nothing);
  EXPECT_EQ(console.pollKey().text, extendedKey(scan::kF1));
  // Just "q" is left: the pause was used up by the two polls that gave Nothing.
  EXPECT_EQ(console.keysLeft(), 1u);
  EXPECT_EQ(console.pollKey().text, "q");
  EXPECT_EQ(console.pollKey().kind, KeyPoll::Kind::EndOfInput);
  EXPECT_EQ(console.readLine(255), TypedLine::endOfInput());
  // Keys taken by pollKey are not echoed, and the readLine at the end of the input drew nothing.
  EXPECT_EQ(console.transcript(), "12\b \b3\n");
}

TEST(FakeConsole, ReadLineSkipsPausesKeepsHistoryAndEndsPartialLines) {
  FakeConsole console;
  console.typeLine("1 2 +");
  console.pause();
  // Up recalls the line entered before, so the Enter that follows enters "1 2 +" a second time.
  console.typeKey(extendedKey(scan::kUp));
  console.typeKeys("\r7");
  EXPECT_EQ(console.readLine(255), TypedLine::entered("1 2 +"));
  EXPECT_EQ(console.readLine(255), TypedLine::entered("1 2 +"));
  EXPECT_EQ(console.readLine(255), TypedLine::entered("7"));  // the script ended mid-line
  // The recalled line is echoed like a typed one, and the cut-off "7" gets its line end too.
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"1 2 +", "1 2 +", "7"}));
}

TEST(FakeConsole, BreakRequestedSeesOnlyKeysAlreadyTyped) {
  FakeConsole console;
  // Split because "b" is a hex digit and would otherwise become part of the escape.
  console.typeKeys("a\x1b" "b");
  console.pause();
  console.typeKeys("\x03");
  EXPECT_TRUE(console.breakRequested());
  EXPECT_FALSE(console.breakRequested());  // the Ctrl-C comes after the pause
  EXPECT_EQ(console.pollKey().text, "a");
  EXPECT_EQ(console.pollKey().text, "b");
  // This poll uses up the pause, which brings the Ctrl-C within reach of the next breakRequested.
  EXPECT_EQ(console.pollKey().kind, KeyPoll::Kind::Nothing);
  EXPECT_TRUE(console.breakRequested());
  EXPECT_EQ(console.pollKey().kind, KeyPoll::Kind::EndOfInput);
}

// A lost screen ends everything that waits for the operator, as
// PosixTerminal does when its screen fails.
TEST(FakeConsole, ALostScreenEndsTheInput) {
  FakeConsole console;
  console.typeKeys("12");
  EXPECT_FALSE(console.screenLost());
  // The queued keys hold no break key, so the true at the end can come from the lost screen alone.
  EXPECT_FALSE(console.breakRequested());
  console.loseScreen();
  EXPECT_TRUE(console.screenLost());
  EXPECT_EQ(console.pollKey().kind, KeyPoll::Kind::EndOfInput);
  EXPECT_EQ(console.readLine(255), TypedLine::endOfInput());
  EXPECT_TRUE(console.breakRequested());
}

}  // namespace
}  // namespace platform
