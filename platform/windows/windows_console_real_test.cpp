// The console path of WindowsConsole on a console of the test's own
// (AllocConsole): keys put into its input as events, and the console's
// modes and colours after the object is gone. Skipped where no console can
// be made. Ctrl-Break is not tested: it comes as a control event, and Wine
// refuses to make one (GenerateConsoleCtrlEvent fails).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/closing_window.h"
#include "platform/windows/console_window_facts.h"
#include "platform/windows/windows_console.h"

namespace platform {
namespace {

class OwnConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    ::AllocConsole();  // fails when there is one already, which will do
    in_ = ::CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
    out_ = ::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (in_ == INVALID_HANDLE_VALUE || out_ == INVALID_HANDLE_VALUE || !::GetConsoleMode(in_, &mode)) {
      GTEST_SKIP() << "no console to be had";
    }
    ::FlushConsoleInputBuffer(in_);
  }
  void TearDown() override {
    if (in_ != INVALID_HANDLE_VALUE) ::CloseHandle(in_);
    if (out_ != INVALID_HANDLE_VALUE) ::CloseHandle(out_);
  }

  /// Puts one key press (and its release) into the console's input.
  void press(WORD virtualKey, char character, DWORD controlKeys = 0) {
    INPUT_RECORD records[2]{};
    for (int i = 0; i < 2; ++i) {
      records[i].EventType = KEY_EVENT;
      KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      key.bKeyDown = i == 0;
      key.wRepeatCount = 1;
      key.wVirtualKeyCode = virtualKey;
      key.uChar.AsciiChar = character;
      key.dwControlKeyState = controlKeys;
    }
    DWORD written = 0;
    ASSERT_TRUE(::WriteConsoleInputA(in_, records, 2, &written));
  }

  HANDLE in_ = INVALID_HANDLE_VALUE;
  HANDLE out_ = INVALID_HANDLE_VALUE;
};

TEST_F(OwnConsole, KeysComeFromTheInputEventsWithoutWaiting) {
  WindowsConsole console(in_, out_);
  EXPECT_TRUE(console.isConsole());
  EXPECT_EQ(console.pollKey().kind, KeyPoll::Kind::Nothing);
  press('S', 's');
  press(VK_UP, 0, ENHANCED_KEY);
  press('C', 3, LEFT_CTRL_PRESSED);
  press(VK_SHIFT, 0, SHIFT_PRESSED);
  press(VK_F1, 0);
  std::vector<std::string> keys;
  for (int polls = 0; polls < 1000 && keys.size() < 4; ++polls) {
    KeyPoll poll = console.pollKey();
    if (poll.kind == KeyPoll::Kind::Key) keys.push_back(poll.text);
    if (poll.kind == KeyPoll::Kind::Nothing) ::Sleep(1);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"s", extendedKey(scan::kUp), "\x03", extendedKey(scan::kF1)}));
  EXPECT_EQ(console.pollKey().kind, KeyPoll::Kind::Nothing);
}

TEST_F(OwnConsole, ALineIsTypedAsOnLinux) {
  WindowsConsole console(in_, out_);
  for (const char c : std::string("12x")) press(0, c);
  press(VK_BACK, '\b');
  press(VK_RETURN, '\r');
  EXPECT_EQ(console.readLine(20), TypedLine::entered("12"));
}

// Esc as Wine's console in a Unix terminal gives it, by its virtual key with
// no character: a break, as it stops a running line on Linux; the keys
// typed ahead of it go with it.
TEST_F(OwnConsole, AnEscWithoutACharacterIsABreak) {
  WindowsConsole console(in_, out_);
  press('1', '1');
  press(VK_ESCAPE, 0);
  bool broke = false;
  for (int polls = 0; polls < 1000 && !broke; ++polls) {
    broke = console.breakRequested();
    if (!broke) ::Sleep(1);
  }
  EXPECT_TRUE(broke);
  EXPECT_EQ(console.pollKey().kind, KeyPoll::Kind::Nothing);
}

// Wine's console in a Unix terminal has a window, but of another process
// (as cmd's is): an error must not wait for a key there. The facts are the
// system's own.
TEST_F(OwnConsole, AWindowOfAnotherProcessDoesNotWait) {
  const ConsoleWindowFacts facts = consoleWindowFacts();
  DWORD owner = 0;
  const HWND window = ::GetConsoleWindow();
  if (window != nullptr) ::GetWindowThreadProcessId(window, &owner);
  EXPECT_EQ(facts.windowIsOwn, window != nullptr && owner == ::GetCurrentProcessId());
  DWORD processes[8] = {};
  EXPECT_EQ(facts.processesOnConsole, ::GetConsoleProcessList(processes, 8));
  EXPECT_GE(facts.processesOnConsole, 1u);
  DWORD mode = 0;
  EXPECT_EQ(facts.inputIsConsole, ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0);
  EXPECT_EQ(facts.outputIsConsole, ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0);
  EXPECT_FALSE(facts.windowIsOwn) << "the window's owner is " << owner;
  EXPECT_FALSE(consoleWindowClosesAtExit());
}

// The console's own input mode and colours come back with the object's end
// (std::exit and a closing window take the same way, restore()).
TEST_F(OwnConsole, ModesAndColoursComeBack) {
  DWORD inBefore = 0, outBefore = 0;
  ASSERT_TRUE(::GetConsoleMode(in_, &inBefore));
  ASSERT_TRUE(::GetConsoleMode(out_, &outBefore));
  CONSOLE_SCREEN_BUFFER_INFO before{};
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(out_, &before));
  {
    WindowsConsole console(in_, out_);
    DWORD raw = 0;
    ASSERT_TRUE(::GetConsoleMode(in_, &raw));
    EXPECT_EQ(raw & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT), 0u);
    console.setColours(15, 1);
    console.write("text");
    console.flush();
    CONSOLE_SCREEN_BUFFER_INFO during{};
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(out_, &during));
    EXPECT_EQ(during.wAttributes & 0xFF, 0x1F);
  }
  DWORD inAfter = 0, outAfter = 0;
  ASSERT_TRUE(::GetConsoleMode(in_, &inAfter));
  ASSERT_TRUE(::GetConsoleMode(out_, &outAfter));
  EXPECT_EQ(inAfter, inBefore);
  EXPECT_EQ(outAfter, outBefore);
  CONSOLE_SCREEN_BUFFER_INFO after{};
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(out_, &after));
  EXPECT_EQ(after.wAttributes, before.wAttributes);
  // On a fresh line.
  EXPECT_EQ(after.dwCursorPosition.X, 0);
}

TEST_F(OwnConsole, ColoursAndColumnsGoToTheConsole) {
  WindowsConsole console(in_, out_);
  console.clearScreen();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(out_, &info));
  EXPECT_EQ(info.dwCursorPosition.X, 0);
  console.setForeground(14);
  console.write("ab");
  console.moveToColumn(10);
  console.flush();
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(out_, &info));
  EXPECT_EQ(info.dwCursorPosition.X, 9);
  EXPECT_EQ(info.wAttributes & 0x0F, 14);
  char cells[2] = {};
  DWORD n = 0;
  ASSERT_TRUE(::ReadConsoleOutputCharacterA(out_, cells, 2, COORD{0, info.dwCursorPosition.Y}, &n));
  EXPECT_EQ(std::string(cells, 2), "ab");
}

}  // namespace
}  // namespace platform
