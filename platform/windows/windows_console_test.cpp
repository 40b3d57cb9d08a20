#include "platform/windows/windows_console.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/closing_window.h"
#include "platform/windows/test_files.h"

namespace platform {
namespace {

using testing::WinPipe;

std::vector<std::string> allKeys(WindowsConsole& console) {
  std::vector<std::string> keys;
  for (int polls = 0; polls < 100000; ++polls) {
    KeyPoll poll = console.pollKey();
    if (poll.kind == KeyPoll::Kind::EndOfInput) break;
    if (poll.kind == KeyPoll::Kind::Key) keys.push_back(poll.text);
    if (poll.kind == KeyPoll::Kind::Nothing) console.waitForKey();
  }
  return keys;
}

// Keys from a pipe are decoded as on Linux: a script of keys, CR LF one
// Enter, a cursor sequence one key, a lone Esc at the end the Esc key.
TEST(WindowsConsolePipes, KeysFromAPipeAreTheScriptInOrder) {
  WinPipe keys, screen;
  keys.send("S]\r\n\x1b[A\x1b");
  keys.closeWrite();
  WindowsConsole console(keys.read, screen.write);
  EXPECT_FALSE(console.isConsole());
  EXPECT_EQ(allKeys(console),
            (std::vector<std::string>{"S", "]", "\r", extendedKey(scan::kUp), "\x1b"}));
  EXPECT_EQ(console.pollKey().kind, KeyPoll::Kind::EndOfInput);
  EXPECT_EQ(console.readLine(10), TypedLine::endOfInput());
}

// A poll never waits for a pipe that has nothing yet; keys sent later come.
TEST(WindowsConsolePipes, APollDoesNotWaitAndLaterKeysArrive) {
  WinPipe keys, screen;
  WindowsConsole console(keys.read, screen.write);
  EXPECT_EQ(console.pollKey().kind, KeyPoll::Kind::Nothing);
  keys.send("Q");
  console.waitForKey();
  const KeyPoll poll = console.pollKey();
  EXPECT_EQ(poll.kind, KeyPoll::Kind::Key);
  EXPECT_EQ(poll.text, "Q");
}

TEST(WindowsConsolePipes, LinesAreEditedAndACutLineEndsAtTheEnd) {
  WinPipe keys, screen;
  keys.send("12x\b3\r45");
  keys.closeWrite();
  WindowsConsole console(keys.read, screen.write);
  EXPECT_EQ(console.readLine(20), TypedLine::entered("123"));
  EXPECT_EQ(console.readLine(20), TypedLine::entered("45"));
  EXPECT_EQ(console.readLine(20), TypedLine::endOfInput());
  console.flush();
  EXPECT_EQ(screen.drain(), "12x\b \b3\r\n45\r\n");
}

// From a pipe, a break takes only the Esc or Ctrl-C; the keys after it stay.
TEST(WindowsConsolePipes, ABreakFromAPipeKeepsTheOtherKeys) {
  WinPipe keys, screen;
  keys.send("1\x03" "2");
  keys.closeWrite();
  WindowsConsole console(keys.read, screen.write);
  console.waitForKey();
  // The reader thread may hand the bytes over in pieces.
  for (int i = 0; i < 200 && !console.breakRequested(); ++i) ::Sleep(10);
  EXPECT_EQ(allKeys(console), (std::vector<std::string>{"1", "2"}));
}

// A screen that is not a console gets the bytes the Linux program writes,
// its closing reset and fresh line too.
TEST(WindowsConsolePipes, OutputToAPipeIsTheLinuxBytes) {
  WinPipe keys, screen;
  {
    WindowsConsole console(keys.read, screen.write);
    console.clearScreen();
    console.setForeground(14);
    console.write("title");
    console.endLine();
    console.moveToColumn(2);
    console.setColours(7, 0);
    console.write("x");
  }
  EXPECT_EQ(screen.drain(), "\x1b[2J\x1b[H\x1b[93mtitle\r\n\x1b[2G\x1b[37;40mx\x1b[0m\r\n");
}

// A screen whose reader went away is lost, and the input ends with it, so
// no wait can go on for ever.
TEST(WindowsConsolePipes, AScreenThatWentAwayEndsTheInput) {
  WinPipe keys, screen;
  screen.closeRead();
  WindowsConsole console(keys.read, screen.write);
  console.write("lost");
  console.flush();
  EXPECT_TRUE(console.screenLost());
  EXPECT_EQ(console.pollKey().kind, KeyPoll::Kind::EndOfInput);
  EXPECT_TRUE(console.breakRequested());
  console.waitForKey();  // returns at once
}

// Under ctest standard input and output are pipes: no window to hold, and
// no key to wait for.
TEST(WindowsClosingWindow, RedirectedInputAndOutputNeverWait) {
  EXPECT_FALSE(consoleWindowClosesAtExit());
  waitForKeyToClose();  // returns at once
}

}  // namespace
}  // namespace platform
