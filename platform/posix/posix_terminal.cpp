#include "platform/posix/posix_terminal.h"

#include <cerrno>
#include <cstdlib>

#include <poll.h>
#include <unistd.h>

#include "platform/posix/terminal_guard.h"

namespace platform {

namespace {

// Live terminals, so that std::exit from anywhere still shows what was
// drawn last (an error message, say). Trivially destructible on purpose: it
// must outlive every static destructor that could run before the handler.
PosixTerminal* gLiveTerminals[8] = {};

void registerLive(PosixTerminal* terminal) {
  for (PosixTerminal*& slot : gLiveTerminals) {
    if (slot == nullptr) {
      slot = terminal;
      return;
    }
  }
}

void unregisterLive(PosixTerminal* terminal) {
  for (PosixTerminal*& slot : gLiveTerminals) {
    if (slot == terminal) slot = nullptr;
  }
}

extern "C" void restoreOnExit() {
  for (PosixTerminal* terminal : gLiveTerminals) {
    if (terminal != nullptr) terminal->handBack();
  }
  restoreGuardedTerminals();
}

void installExitFlush() {
  static const bool installed = std::atexit(restoreOnExit) == 0;
  (void)installed;
}

}  // namespace

void PosixTerminal::installExitHandlers() {
  installExitFlush();
  installTerminalRestore();
}

PosixTerminal::PosixTerminal(int inFd, int outFd)
    : BufferedConsole(/*fromTerminal=*/::isatty(inFd) != 0), inFd_(inFd), outFd_(outFd) {
  registerLive(this);
  // In this order: at exit, handlers run last-registered first, and the
  // pending output is to be written before the settings go back.
  installTerminalRestore();
  installExitFlush();
  screenSlot_ = guardScreen(outFd_);
  if (::isatty(inFd_) == 0 || ::tcgetattr(inFd_, &saved_) != 0) return;
  termios raw = saved_;
  ::cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Guard first, so that a signal arriving right after the switch restores.
  restoreSlot_ = guardTerminal(inFd_, saved_, raw, GuardedTerminal::Keyboard);
  if (::tcsetattr(inFd_, TCSANOW, &raw) == 0) {
    raw_ = true;
    if (::isatty(outFd_) != 0) {
      // A paste then comes marked (see KeyDecoder), not as typed keys.
      put(kPasteModeOn);
      pasteMode_ = true;
      updateScreenPaste(screenSlot_, true);
    }
  } else {
    releaseTerminal(restoreSlot_, /*restore=*/false);
    restoreSlot_ = -1;
  }
}

PosixTerminal::~PosixTerminal() {
  handBack();
  if (restoreSlot_ >= 0) {
    releaseTerminal(restoreSlot_, /*restore=*/true);
  } else if (raw_) {
    ::tcsetattr(inFd_, TCSANOW, &saved_);
  }
  unregisterLive(this);
}

// ---- output ----

void PosixTerminal::handBack() {
  if (handedBack_) return;
  flush();
  if (pasteMode_) put(kPasteModeOff);
  put(handBackText(screen_.coloured(), screen_.atLineStart()));
  flush();
  handedBack_ = true;
  stopOutput();
  releaseScreen(screenSlot_);
  screenSlot_ = -1;
}

std::size_t PosixTerminal::writeSome(std::string_view bytes) {
  // A signal can end the program after the write and before the record
  // below follows it, or in a write the terminal holds: its hand-back goes
  // by the record, and cannot tell how much got through. So the record is,
  // until then, the screen as the bytes leave it, coloured if it is
  // coloured before or after them (a reset too many is harmless).
  ScreenPosition after = screen_;
  after.follow(bytes);
  updateScreen(screenSlot_, screen_.coloured() || after.coloured(), after.atLineStart());
  for (;;) {
    const ssize_t n = ::write(outFd_, bytes.data(), bytes.size());
    if (n > 0) {
      const auto written = static_cast<std::size_t>(n);
      screen_.follow(bytes.substr(0, written));
      updateScreen(screenSlot_, screen_.coloured(), screen_.atLineStart());
      return written;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking screen that is full: wait until it takes more. A
      // screen that hung up meanwhile fails the next write.
      pollfd p{outFd_, POLLOUT, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return 0;
      continue;
    }
    // EPIPE, EIO, a closed descriptor, a full disk: nobody sees the screen.
    return 0;
  }
}

// ---- input ----

bool PosixTerminal::pump(int timeoutMs) {
  pollfd p{inFd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeoutMs);
  if (ready == 0 || (ready < 0 && errno == EINTR)) return false;
  // A failed poll or a closed descriptor: no read, and errno says nothing.
  const bool gone = ready < 0 || (p.revents & POLLNVAL) != 0;
  char bytes[4096];
  const ssize_t n = gone ? -1 : ::read(inFd_, bytes, sizeof bytes);
  if (n > 0) {
    feedBytes(std::string_view(bytes, static_cast<std::size_t>(n)));
    return true;
  }
  if (!gone && n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return false;
  // End of file, a hang-up or a read error: no key will come any more.
  endInput();
  return false;
}

void PosixTerminal::discardTypedAhead() { ::tcflush(inFd_, TCIFLUSH); }

}  // namespace platform
