#include "platform/posix/posix_terminal.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "platform/posix/terminal_guard.h"

namespace platform {

namespace {

constexpr int kEscapeWaitMs = 25;
constexpr std::size_t kFlushThreshold = 4096;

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

constexpr int kSgrForeground[] = {30, 34, 32, 36, 31, 35, 33, 37,
                                  90, 94, 92, 96, 91, 95, 93, 97};
// ansiColourCode takes the index modulo 16: one code for each colour.
static_assert(std::size(kSgrForeground) == 16);

}  // namespace

void PosixTerminal::installExitHandlers() {
  installExitFlush();
  installTerminalRestore();
}

int PosixTerminal::ansiColourCode(int colour) { return kSgrForeground[colour & 15]; }

PosixTerminal::PosixTerminal(int inFd, int outFd)
    : inFd_(inFd), outFd_(outFd), decoder_(/*fromTerminal=*/::isatty(inFd) != 0) {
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
  put(handBackText(screen_.coloured(), screen_.atLineStart()));
  flush();
  handedBack_ = true;
  releaseScreen(screenSlot_);
  screenSlot_ = -1;
}

void PosixTerminal::put(std::string_view bytes) {
  if (screenLost_ || handedBack_) return;
  out_.append(bytes);
  if (out_.size() >= kFlushThreshold) flush();
}

void PosixTerminal::flush() {
  std::size_t done = 0;
  while (done < out_.size() && !screenLost_) {
    const ssize_t n = ::write(outFd_, out_.data() + done, out_.size() - done);
    if (n > 0) {
      screen_.follow(std::string_view(out_).substr(done, static_cast<std::size_t>(n)));
      updateScreen(screenSlot_, screen_.coloured(), screen_.atLineStart());
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking screen that is full: wait until it takes more. A
      // screen that hung up meanwhile fails the next write.
      pollfd p{outFd_, POLLOUT, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) loseScreen();
    } else {
      // EPIPE, EIO, a closed descriptor, a full disk: nobody sees the screen.
      loseScreen();
    }
  }
  out_.clear();
}

void PosixTerminal::loseScreen() {
  screenLost_ = true;
  inputEnded_ = true;
  decoder_.keys().clear();
  decoder_.resolvePending();
  decoder_.keys().clear();
  escapeSince_.reset();
}

void PosixTerminal::clearScreen() { put("\x1b[2J\x1b[H"); }

void PosixTerminal::setForeground(int colour) {
  put("\x1b[" + std::to_string(ansiColourCode(colour)) + "m");
}

void PosixTerminal::setColours(int foreground, int background) {
  put("\x1b[" + std::to_string(ansiColourCode(foreground)) + ";" +
      std::to_string(ansiColourCode(background) + 10) + "m");
}

void PosixTerminal::moveToColumn(int column) {
  put("\x1b[" + std::to_string(column < 1 ? 1 : column) + "G");
}

void PosixTerminal::write(std::string_view text) { put(text); }

void PosixTerminal::endLine() { put("\r\n"); }

// ---- input ----

bool PosixTerminal::pump(int timeoutMs) {
  if (inputEnded_) return false;
  pollfd p{inFd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeoutMs);
  if (ready == 0 || (ready < 0 && errno == EINTR)) return false;
  // A failed poll or a closed descriptor: no read, and errno says nothing.
  const bool gone = ready < 0 || (p.revents & POLLNVAL) != 0;
  char bytes[4096];
  const ssize_t n = gone ? -1 : ::read(inFd_, bytes, sizeof bytes);
  if (n > 0) {
    decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)));
    // Any byte settles an earlier Esc, so a pending Esc now is a new one.
    if (decoder_.escapePending()) {
      escapeSince_ = std::chrono::steady_clock::now();
    } else {
      escapeSince_.reset();
    }
    return true;
  }
  if (!gone && n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return false;
  // End of file, a hang-up or a read error: no key will come any more.
  inputEnded_ = true;
  decoder_.resolvePending();
  escapeSince_.reset();
  return false;
}

int PosixTerminal::escapeMillisecondsLeft() const {
  if (!escapeSince_) return 0;
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - *escapeSince_);
  return kEscapeWaitMs - static_cast<int>(waited.count());
}

void PosixTerminal::gather(bool waitForEscape) {
  pump(0);
  while (decoder_.escapePending()) {
    const int left = escapeMillisecondsLeft();
    if (left <= 0) {
      decoder_.resolvePending();
      escapeSince_.reset();
      return;
    }
    if (!waitForEscape) return;
    pump(left);
  }
}

KeyPoll PosixTerminal::pollKey() {
  auto& keys = decoder_.keys();
  if (keys.empty()) gather(/*waitForEscape=*/true);
  if (!keys.empty()) {
    KeyPoll poll{KeyPoll::Kind::Key, std::move(keys.front())};
    keys.pop_front();
    return poll;
  }
  return KeyPoll{inputEnded_ ? KeyPoll::Kind::EndOfInput : KeyPoll::Kind::Nothing, {}};
}

void PosixTerminal::waitForKey() {
  flush();
  while (decoder_.keys().empty() && !inputEnded_) {
    if (decoder_.escapePending()) {
      gather(/*waitForEscape=*/true);
    } else {
      pump(-1);
    }
  }
}

std::optional<std::string> PosixTerminal::readLine(std::size_t maxLength) {
  auto& keys = decoder_.keys();
  std::optional<std::string> line = readEditedLine(
      maxLength, history_, [this](std::string_view text) { put(text); }, [this] { endLine(); },
      [this, &keys]() -> std::optional<std::string> {
        waitForKey();
        if (keys.empty()) return std::nullopt;  // the input has ended
        std::string key = std::move(keys.front());
        keys.pop_front();
        return key;
      });
  if (line) flush();
  // Without a screen no line is run, cut off or not: nobody saw it typed.
  if (screenLost_) return std::nullopt;
  return line;
}

bool PosixTerminal::breakRequested() {
  // Long computations call this now and then: a good moment to show output.
  if (!out_.empty()) flush();
  if (screenLost_) return true;
  gather(/*waitForEscape=*/false);
  auto& keys = decoder_.keys();
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    if (*it != "\x1b" && *it != "\x03") continue;
    if (!raw_) {
      // Keys from a pipe or a file are a script: they stay, in order.
      keys.erase(it);
      return true;
    }
    // As a shell does on Ctrl-C: what was typed ahead goes with the break,
    // so that a reflexive Up and Enter cannot start the loop again.
    ::tcflush(inFd_, TCIFLUSH);
    decoder_.resolvePending();
    keys.clear();
    escapeSince_.reset();
    return true;
  }
  return false;
}

}  // namespace platform
