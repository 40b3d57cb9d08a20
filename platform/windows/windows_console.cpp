#include "platform/windows/windows_console.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/windows/console_keys.h"

namespace platform {

namespace {

// Live consoles, for the exit and control handlers. Trivially destructible
// on purpose: it must outlive every static destructor.
std::atomic<WindowsConsole*> gLiveConsoles[4] = {};
// Set by the control handler on Ctrl-Break (and a Ctrl-C the console made
// a signal after all); wakes a wait for a key.
HANDLE gBreakEvent = nullptr;
std::atomic<int> gBreaks{0};
// Set once a console reads its keys from the console's input. With keys
// from a pipe nobody would take a Ctrl-C as a key: it ends the program, as
// on Linux, where such a terminal stays cooked and Ctrl-C is SIGINT.
std::atomic<bool> gKeysFromConsole{false};

void registerLive(WindowsConsole* console) {
  for (auto& slot : gLiveConsoles) {
    WindowsConsole* empty = nullptr;
    if (slot.compare_exchange_strong(empty, console)) return;
  }
}

void unregisterLive(WindowsConsole* console) {
  for (auto& slot : gLiveConsoles) {
    WindowsConsole* expected = console;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

void restoreAll() {
  for (auto& slot : gLiveConsoles) {
    if (WindowsConsole* console = slot.load()) console->restore();
  }
}

extern "C" void restoreOnExit() {
  for (auto& slot : gLiveConsoles) {
    if (WindowsConsole* console = slot.load()) console->flush();
  }
  restoreAll();
}

BOOL WINAPI onConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (gKeysFromConsole) {
        // A key, as Ctrl-C is in raw mode on Linux.
        ++gBreaks;
        if (gBreakEvent != nullptr) ::SetEvent(gBreakEvent);
        return TRUE;
      }
      restoreAll();
      return FALSE;
    default:
      // The window closes, the user logs off, the machine shuts down: the
      // process ends once this returns, with the console as it was found.
      restoreAll();
      return FALSE;
  }
}

// A crash (an access violation, say) ends the process too: the console is
// put back first, then Windows goes on as it would.
LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
  restoreAll();
  return EXCEPTION_CONTINUE_SEARCH;
}

void installHandlers() {
  static const bool installed = [] {
    gBreakEvent = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
    ::SetUnhandledExceptionFilter(onCrash);
    return std::atexit(restoreOnExit) == 0;
  }();
  (void)installed;
}

/// A console attribute: the palette index is the attribute's colour bits.
WORD attributeOf(int foreground, int background) {
  return static_cast<WORD>((foreground & 15) | ((background & 15) << 4));
}

}  // namespace

struct WindowsConsole::PipeReader {
  std::mutex mutex;
  std::condition_variable arrived;
  std::string bytes;
  bool ended = false;

  static void run(std::shared_ptr<PipeReader> self, HANDLE input) {
    char buffer[4096];
    for (;;) {
      DWORD n = 0;
      const bool ok = ::ReadFile(input, buffer, sizeof buffer, &n, nullptr) != 0;
      std::lock_guard<std::mutex> lock(self->mutex);
      if (!ok || n == 0) {
        self->ended = true;
        self->arrived.notify_all();
        return;
      }
      self->bytes.append(buffer, n);
      self->arrived.notify_all();
    }
  }
};

WindowsConsole::WindowsConsole(HANDLE input, HANDLE output) : in_(input), out_(output) {
  installHandlers();
  consoleOut_ = ::GetConsoleMode(out_, &savedOutMode_) != 0;
  if (consoleOut_) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(out_, &info)) savedAttributes_ = info.wAttributes;
    attributes_ = savedAttributes_;
    // "\b", "\r" and "\n" move the cursor; the last column does not wrap
    // on its own before the next character comes.
    ::SetConsoleMode(out_, ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT);
  }
  if (::GetConsoleMode(in_, &savedInMode_) != 0) {
    // No line input, no echo, no Ctrl-C signal: every key an event.
    consoleIn_ = ::SetConsoleMode(in_, ENABLE_EXTENDED_FLAGS) != 0;
    if (consoleIn_) gKeysFromConsole = true;
  }
  registerLive(this);
  if (!consoleIn_) {
    reader_ = std::make_shared<PipeReader>();
    // The thread may outlive the console, blocked in a read: it owns its
    // half, and the process's end takes it.
    std::thread(PipeReader::run, reader_, in_).detach();
  }
}

WindowsConsole::~WindowsConsole() {
  flush();
  restore();
  unregisterLive(this);
}

void WindowsConsole::restore() {
  if (restored_.exchange(true)) return;
  if (consoleIn_) ::SetConsoleMode(in_, savedInMode_);
  if (consoleOut_) {
    ::SetConsoleTextAttribute(out_, savedAttributes_);
    // The prompt that follows starts on a line of its own.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(out_, &info) && info.dwCursorPosition.X != 0) {
      DWORD written = 0;
      ::WriteConsoleA(out_, "\r\n", 2, &written, nullptr);
    }
    ::SetConsoleMode(out_, savedOutMode_);
  } else {
    const std::string text = handBackText(coloured_, atLineStart_);
    DWORD written = 0;
    // A screen that is gone fails this write too, which does no harm.
    if (!text.empty()) {
      ::WriteFile(out_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
  }
}

// ---- output ----

std::size_t WindowsConsole::writeSome(std::string_view bytes) {
  DWORD n = 0;
  const auto size = static_cast<DWORD>(bytes.size());
  const bool ok = consoleOut_ ? ::WriteConsoleA(out_, bytes.data(), size, &n, nullptr) != 0
                              : ::WriteFile(out_, bytes.data(), size, &n, nullptr) != 0;
  // A pipe whose reader ended, a full disk, a console gone: 0.
  if (!ok) return 0;
  if (!consoleOut_) {
    screen_.follow(bytes.substr(0, n));
    coloured_ = screen_.coloured();
    atLineStart_ = screen_.atLineStart();
  }
  return n;
}

void WindowsConsole::setAttributes(WORD attributes) {
  flush();
  attributes_ = attributes;
  if (!screenLost()) ::SetConsoleTextAttribute(out_, attributes);
}

void WindowsConsole::clearScreen() {
  if (!consoleOut_) return BufferedConsole::clearScreen();
  flush();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (screenLost() || !::GetConsoleScreenBufferInfo(out_, &info)) return;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD written = 0;
  ::FillConsoleOutputCharacterA(out_, ' ', cells, COORD{0, 0}, &written);
  ::FillConsoleOutputAttribute(out_, attributes_, cells, COORD{0, 0}, &written);
  // As "cls" does: the whole buffer blank, the cursor (and with it the
  // window) at the top.
  ::SetConsoleCursorPosition(out_, COORD{0, 0});
}

void WindowsConsole::setForeground(int colour) {
  if (!consoleOut_) return BufferedConsole::setForeground(colour);
  setAttributes(static_cast<WORD>((attributes_ & ~0x0F) | (colour & 15)));
}

void WindowsConsole::setColours(int foreground, int background) {
  if (!consoleOut_) return BufferedConsole::setColours(foreground, background);
  setAttributes(static_cast<WORD>((attributes_ & ~0xFF) | attributeOf(foreground, background)));
}

void WindowsConsole::moveToColumn(int column) {
  if (!consoleOut_) return BufferedConsole::moveToColumn(column);
  if (column < 1) column = 1;
  flush();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (screenLost() || !::GetConsoleScreenBufferInfo(out_, &info)) return;
  // Where the cursor stands already it is left alone: Wine's console draws
  // the character before it once more on such a move.
  if (info.dwCursorPosition.X == column - 1) return;
  ::SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(column - 1), info.dwCursorPosition.Y});
}

// ---- input ----

bool WindowsConsole::pump(int timeoutMs) {
  const DWORD wait = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  return consoleIn_ ? pumpConsole(wait) : pumpPipe(wait);
}

bool WindowsConsole::pumpConsole(DWORD timeoutMs) {
  const HANDLE waits[2] = {in_, gBreakEvent};
  const DWORD woke = ::WaitForMultipleObjects(gBreakEvent != nullptr ? 2 : 1, waits, FALSE, timeoutMs);
  bool got = false;
  for (int breaks = gBreaks.exchange(0); breaks > 0; --breaks) {
    keys().emplace_back("\x03");
    got = true;
  }
  if (woke != WAIT_OBJECT_0) return got;
  DWORD pending = 0;
  if (!::GetNumberOfConsoleInputEvents(in_, &pending)) {
    endInput();
    return got;
  }
  while (pending > 0) {
    INPUT_RECORD records[64];
    DWORD n = 0;
    if (!::ReadConsoleInputA(in_, records, pending < 64 ? pending : 64, &n) || n == 0) {
      endInput();
      return got;
    }
    pending -= n < pending ? n : pending;
    for (DWORD i = 0; i < n; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      const std::string text = consoleKeyText(
          {key.bKeyDown != 0, key.wVirtualKeyCode,
           static_cast<unsigned char>(key.uChar.AsciiChar), key.dwControlKeyState});
      if (text.empty()) continue;
      for (WORD r = 0; r < (key.wRepeatCount == 0 ? 1 : key.wRepeatCount); ++r) {
        keys().push_back(text);
      }
      got = true;
    }
  }
  return got;
}

bool WindowsConsole::pumpPipe(DWORD timeoutMs) {
  std::string bytes;
  bool ended = false;
  {
    std::unique_lock<std::mutex> lock(reader_->mutex);
    const auto ready = [this] { return !reader_->bytes.empty() || reader_->ended; };
    if (timeoutMs == INFINITE) {
      reader_->arrived.wait(lock, ready);
    } else {
      reader_->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    }
    bytes.swap(reader_->bytes);
    ended = reader_->ended;
  }
  feedBytes(bytes);
  if (ended) endInput();
  return !bytes.empty();
}

void WindowsConsole::discardTypedAhead() { ::FlushConsoleInputBuffer(in_); }

}  // namespace platform
