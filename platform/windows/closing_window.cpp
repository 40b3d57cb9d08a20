#include "platform/closing_window.h"

#include "platform/windows/console_window_facts.h"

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

/// The process that owns `window`; 0 when it cannot be told. From
/// user32.dll, loaded only here: the program needs it for nothing else, and
/// the .exe asks for no DLL beyond KERNEL32 and msvcrt.
DWORD windowOwner(HWND window) {
  using OwnerOf = DWORD(WINAPI*)(HWND, LPDWORD);
  const HMODULE user32 = ::LoadLibraryW(L"user32.dll");
  if (user32 == nullptr) return 0;
  DWORD owner = 0;
  // The usual detour through void(*)() for a function pointer of a known type.
  const auto ownerOf = reinterpret_cast<OwnerOf>(
      reinterpret_cast<void (*)()>(::GetProcAddress(user32, "GetWindowThreadProcessId")));
  if (ownerOf != nullptr) ownerOf(window, &owner);
  ::FreeLibrary(user32);
  return owner;
}

}  // namespace

ConsoleWindowFacts consoleWindowFacts() {
  ConsoleWindowFacts facts;
  const HWND window = ::GetConsoleWindow();
  facts.windowIsOwn = window != nullptr && windowOwner(window) == ::GetCurrentProcessId();
  // Room for two is enough to tell one process from more.
  DWORD processes[2] = {};
  facts.processesOnConsole = ::GetConsoleProcessList(processes, 2);
  facts.inputIsConsole = isConsole(::GetStdHandle(STD_INPUT_HANDLE));
  facts.outputIsConsole = isConsole(::GetStdHandle(STD_OUTPUT_HANDLE));
  return facts;
}

bool consoleWindowClosesAtExit() { return windowClosesWithProgram(consoleWindowFacts()); }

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
