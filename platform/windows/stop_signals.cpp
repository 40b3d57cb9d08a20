#include "platform/stop_signals.h"

#include <atomic>

#include <windows.h>

namespace platform {
namespace {

// Ctrl-C and Ctrl-Break in the console (and a console that closes) arrive
// on a thread of their own; the event wakes a wait.
std::atomic<bool> stopRequested{false};
HANDLE wakeEvent = nullptr;

BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      stopRequested = true;
      if (wakeEvent != nullptr) ::SetEvent(wakeEvent);
      // A closing console ends the process once this returns: the query in
      // progress gets the time Windows gives (some seconds) to finish.
      if (event == CTRL_CLOSE_EVENT) ::Sleep(2000);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

StopSignals::StopSignals() {
  stopRequested = false;
  wakeEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(onControl, TRUE);
}

StopSignals::~StopSignals() {
  ::SetConsoleCtrlHandler(onControl, FALSE);
  if (wakeEvent != nullptr) ::CloseHandle(wakeEvent);
  wakeEvent = nullptr;
}

bool StopSignals::requested() const { return stopRequested; }

bool StopSignals::waitFor(std::chrono::steady_clock::duration duration) const {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + duration;
  while (!requested()) {
    const auto left = ceil<milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) break;
    const DWORD ms = left.count() >= 0x7fffffff ? 0x7fffffff : static_cast<DWORD>(left.count());
    if (wakeEvent == nullptr) {
      ::Sleep(ms);
    } else {
      ::WaitForSingleObject(wakeEvent, ms);
    }
  }
  return requested();
}

}  // namespace platform
