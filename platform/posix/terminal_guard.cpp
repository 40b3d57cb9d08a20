#include "platform/posix/terminal_guard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/screen_position.h"

namespace platform {

namespace {

// Readable from signal handlers: a slot is live while its fd is >= 0, and
// everything else in it is complete before the fd is published.
struct Slot {
  std::atomic<bool> claimed{false};
  std::atomic<int> fd{-1};
  termios saved{};
  termios changed{};
  GuardedTerminal kind = GuardedTerminal::Line;
};
Slot gSlots[4];
static_assert(std::atomic<int>::is_always_lock_free, "slots are read in signal handlers");

// A console's screen: what to write to it when the program ends without
// handing it back itself. Read by signal handlers like the slots above.
struct ScreenSlot {
  std::atomic<bool> claimed{false};
  std::atomic<int> fd{-1};
  std::atomic<bool> coloured{false};
  std::atomic<bool> atLineStart{true};
  std::atomic<bool> pasteMode{false};
};
ScreenSlot gScreens[8];
static_assert(std::atomic<bool>::is_always_lock_free, "screens are read in signal handlers");

/// How long a way out waits for a screen to take the few bytes it is handed
/// back with: a terminal that is read a moment late (a slow link, a busy
/// machine, output held) still gets them; one nobody reads does not hold
/// the program for longer.
constexpr long kHandBackWaitMs = 1000;

long monotonicMs() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

/// Writes what a screen takes by `deadline` (monotonicMs). Non-blocking for
/// the while, so that no write waits past it, and then as it was: the
/// descriptor is shared with the shell. Only async-signal-safe calls.
void writeWithin(int fd, const char* text, std::size_t length, long deadline) noexcept {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || length == 0) return;
  if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  while (length > 0) {
    const ssize_t n = ::write(fd, text, length);
    if (n > 0) {
      text += n;
      length -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
    const long left = deadline - monotonicMs();
    if (left <= 0) break;
    pollfd ready{fd, POLLOUT, 0};
    if (::poll(&ready, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
    // A hang-up or an error shows in the next write.
  }
  if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, flags);
}

/// Paste mode on or off on every screen that has it on.
void switchPasteModes(bool on) noexcept {
  const char* text = on ? kPasteModeOn : kPasteModeOff;
  const long deadline = monotonicMs() + kHandBackWaitMs;
  for (ScreenSlot& screen : gScreens) {
    const int fd = screen.fd.load();
    if (fd >= 0 && screen.pasteMode.load()) writeWithin(fd, text, sizeof kPasteModeOn - 1, deadline);
  }
}

void handBackScreens() noexcept {
  const long deadline = monotonicMs() + kHandBackWaitMs;
  for (ScreenSlot& screen : gScreens) {
    const int fd = screen.fd.exchange(-1);
    if (fd < 0) continue;
    // Built by hand: handBackText allocates, which no signal handler may.
    char text[sizeof kPasteModeOff + 8];
    std::size_t length = 0;
    if (screen.pasteMode.load()) {
      for (std::size_t i = 0; i + 1 < sizeof kPasteModeOff; ++i) text[length++] = kPasteModeOff[i];
    }
    if (screen.coloured.load()) {
      for (char c : {'\x1b', '[', '0', 'm'}) text[length++] = c;
    }
    if (!screen.atLineStart.load()) {
      text[length++] = '\r';
      text[length++] = '\n';
    }
    writeWithin(fd, text, length, deadline);
  }
}

void restoreSlots(bool keyboardsOnly) noexcept {
  if (!keyboardsOnly) handBackScreens();
  if (keyboardsOnly) switchPasteModes(false);
  for (Slot& slot : gSlots) {
    const int fd = slot.fd.load();
    if (fd < 0 || (keyboardsOnly && slot.kind != GuardedTerminal::Keyboard)) continue;
    ::tcsetattr(fd, TCSANOW, &slot.saved);
    // A port is open to others again: its exclusive mode would outlive us
    // where the other end of a pseudo-terminal stays open.
    if (slot.kind == GuardedTerminal::Line) ::ioctl(fd, TIOCNXCL);
  }
}

// A guarded file: live while `owner` is not 0; its path is complete before
// the owner is published.
struct FileSlot {
  std::atomic<bool> claimed{false};
  std::atomic<pid_t> owner{0};
  char path[4096] = {};
};
FileSlot gFiles[2];
static_assert(std::atomic<pid_t>::is_always_lock_free, "file slots are read in signal handlers");

void removeFiles() noexcept {
  const pid_t self = ::getpid();
  for (FileSlot& slot : gFiles) {
    if (slot.owner.load() == self) ::unlink(slot.path);
  }
}

void retakeKeyboards() noexcept {
  bool retaken = false;
  for (Slot& slot : gSlots) {
    const int fd = slot.fd.load();
    if (fd < 0 || slot.kind != GuardedTerminal::Keyboard) continue;
    // From the background, tcsetattr would stop the program again (SIGTTOU);
    // the SIGCONT of the later "fg" comes back here.
    if (::tcgetpgrp(fd) != ::getpgrp()) continue;
    ::tcsetattr(fd, TCSANOW, &slot.changed);
    retaken = true;
  }
  if (retaken) switchPasteModes(true);
}

extern "C" void restoreAtExit() {
  restoreSlots(false);
  removeFiles();
}

// Installed with SA_RESETHAND: the signal raised again here is blocked until
// the handler returns and then takes its default action.
extern "C" void restoreOnSignal(int signal) {
  const int savedErrno = errno;
  restoreSlots(false);
  removeFiles();
  ::raise(signal);
  errno = savedErrno;
}

struct sigaction gStopAction {};
/// SIGCONTs handled so far.
std::atomic<int> gContinues{0};

// The keyboard goes back to the shell in the state it was found, then the
// default action stops the program here. Where the kernel discards the stop
// (a process group no shell controls), the program simply goes on.
extern "C" void stopOnSignal(int signal) {
  const int savedErrno = errno;
  restoreSlots(true);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(signal, &stop, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  const int continuesBefore = gContinues.load();
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  // Continued (or never stopped). Where the SIGCONT handler has taken the
  // keyboard back already, once is enough: each retake writes paste mode.
  ::sigaction(signal, &gStopAction, nullptr);
  if (gContinues.load() == continuesBefore) retakeKeyboards();
  errno = savedErrno;
}

extern "C" void retakeOnContinue(int) {
  const int savedErrno = errno;
  gContinues.fetch_add(1);
  retakeKeyboards();
  errno = savedErrno;
}

std::vector<int> endingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,
                              SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2,   SIGALRM, SIGTERM, SIGSTKFLT,
                              SIGXCPU, SIGXFSZ,   SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
  return signals;
}

/// Claims the first free slot of `slots` and fills it with `fill`, which
/// publishes it last. Its number, or -1 when every slot is taken.
template <typename SlotType, std::size_t N, typename Fill>
int claimSlot(SlotType (&slots)[N], Fill fill) {
  for (std::size_t i = 0; i < N; ++i) {
    bool expected = false;
    if (slots[i].claimed.compare_exchange_strong(expected, true)) {
      fill(slots[i]);
      return static_cast<int>(i);
    }
  }
  return -1;
}

/// With every signal blocked, so that no handler can come in between:
/// `release` on slot number `slot`, which then is free again. A number
/// outside `slots` (-1) does nothing.
template <typename SlotType, std::size_t N, typename Release>
void releaseSlot(SlotType (&slots)[N], int slot, Release release) {
  if (slot < 0 || slot >= static_cast<int>(N)) return;
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  release(slots[slot]);
  slots[slot].claimed.store(false);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

/// Takes `signal` over unless someone already handles or ignores it.
void takeOver(int signal, void (*handler)(int), int flags) {
  struct sigaction old {};
  if (::sigaction(signal, nullptr, &old) != 0) return;
  if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

int guardTerminal(int fd, const termios& saved, const termios& changed, GuardedTerminal kind) {
  installTerminalRestore();
  return claimSlot(gSlots, [&](Slot& slot) {
    slot.saved = saved;
    slot.changed = changed;
    slot.kind = kind;
    slot.fd.store(fd);
  });
}

void releaseTerminal(int slot, bool restore) {
  releaseSlot(gSlots, slot, [restore](Slot& s) {
    const int fd = s.fd.load();
    if (restore && fd >= 0) ::tcsetattr(fd, TCSANOW, &s.saved);
    s.fd.store(-1);
  });
}

int guardFile(const std::string& path) {
  installTerminalRestore();
  if (path.empty() || path.size() >= sizeof gFiles[0].path) return -1;
  return claimSlot(gFiles, [&](FileSlot& slot) {
    path.copy(slot.path, path.size());
    slot.path[path.size()] = '\0';
    slot.owner.store(::getpid());
  });
}

int guardScreen(int fd) {
  installTerminalRestore();
  return claimSlot(gScreens, [fd](ScreenSlot& screen) {
    screen.coloured.store(false);
    screen.atLineStart.store(true);
    screen.pasteMode.store(false);
    screen.fd.store(fd);
  });
}

void releaseFile(int slot, bool remove) {
  releaseSlot(gFiles, slot, [remove](FileSlot& s) {
    if (remove && s.owner.load() == ::getpid()) ::unlink(s.path);
    s.owner.store(0);
  });
}

void updateScreen(int slot, bool coloured, bool atLineStart) {
  if (slot < 0 || slot >= static_cast<int>(std::size(gScreens))) return;
  gScreens[slot].coloured.store(coloured);
  gScreens[slot].atLineStart.store(atLineStart);
}

void updateScreenPaste(int slot, bool on) {
  if (slot < 0 || slot >= static_cast<int>(std::size(gScreens))) return;
  gScreens[slot].pasteMode.store(on);
}

void releaseScreen(int slot) {
  if (slot < 0 || slot >= static_cast<int>(std::size(gScreens))) return;
  gScreens[slot].fd.store(-1);
  gScreens[slot].claimed.store(false);
}

void restoreGuardedTerminals() noexcept { restoreSlots(false); }

void installTerminalRestore() {
  static const bool installed = [] {
    std::atexit(restoreAtExit);
    for (int signal : endingSignals()) takeOver(signal, restoreOnSignal, SA_RESETHAND);
    gStopAction.sa_handler = stopOnSignal;
    sigemptyset(&gStopAction.sa_mask);
    gStopAction.sa_flags = SA_RESTART;
    takeOver(SIGTSTP, stopOnSignal, SA_RESTART);
    takeOver(SIGCONT, retakeOnContinue, SA_RESTART);
    return true;
  }();
  (void)installed;
}

}  // namespace platform
