#include "platform/closing_window.h"

#include <windows.h>

namespace platform {

namespace {

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

bool isModifier(WORD virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool consoleWindowClosesAtExit() {
  ConsoleWindowFacts facts;
  const HWND window = ::GetConsoleWindow();
  DWORD owner = 0;
  if (window != nullptr) ::GetWindowThreadProcessId(window, &owner);
  facts.windowIsOwn = window != nullptr && owner == ::GetCurrentProcessId();
  // Room for two is enough to tell one process from more.
  DWORD processes[2] = {};
  facts.processesOnConsole = ::GetConsoleProcessList(processes, 2);
  facts.inputIsConsole = isConsole(::GetStdHandle(STD_INPUT_HANDLE));
  facts.outputIsConsole = isConsole(::GetStdHandle(STD_OUTPUT_HANDLE));
  return windowClosesWithProgram(facts);
}

void waitForKeyToClose() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (!isConsole(input)) return;
  // A key typed before the error must not close the window unread.
  ::FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record{};
    DWORD n = 0;
    if (!::ReadConsoleInputW(input, &record, 1, &n)) return;
    if (n == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !isModifier(record.Event.KeyEvent.wVirtualKeyCode)) {
      return;
    }
  }
}

}  // namespace platform
