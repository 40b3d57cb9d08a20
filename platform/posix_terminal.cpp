#include "platform/posix_terminal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <string>

#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kEscapeWaitMs = 25;
constexpr std::size_t kFlushThreshold = 4096;

// Terminals in raw mode and the settings to put back, readable from signal
// handlers: a slot is live while its fd is >= 0, and `saved` is complete
// before the fd is published.
struct RestoreSlot {
  std::atomic<bool> claimed{false};
  std::atomic<int> fd{-1};
  termios saved{};
};
RestoreSlot gRestoreSlots[4];
static_assert(std::atomic<int>::is_always_lock_free, "restore slots are read in signal handlers");

void restoreAllTerminals() noexcept {
  for (RestoreSlot& slot : gRestoreSlots) {
    const int fd = slot.fd.load();
    if (fd >= 0) ::tcsetattr(fd, TCSANOW, &slot.saved);
  }
}

int claimRestoreSlot(int fd, const termios& saved) {
  for (int i = 0; i < static_cast<int>(std::size(gRestoreSlots)); ++i) {
    RestoreSlot& slot = gRestoreSlots[i];
    bool expected = false;
    if (slot.claimed.compare_exchange_strong(expected, true)) {
      slot.saved = saved;
      slot.fd.store(fd);
      return i;
    }
  }
  return -1;  // more raw terminals than slots: this one goes unguarded
}

void releaseRestoreSlot(int index) {
  if (index < 0) return;
  gRestoreSlots[index].fd.store(-1);
  gRestoreSlots[index].claimed.store(false);
}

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
    if (terminal != nullptr) terminal->flush();
  }
  restoreAllTerminals();
}

void installExitFlush() {
  static const bool installed = std::atexit(restoreOnExit) == 0;
  (void)installed;
}

// Installed with SA_RESETHAND: the signal raised again here is blocked until
// the handler returns and then takes its default action.
extern "C" void restoreOnSignal(int signal) {
  const int savedErrno = errno;
  restoreAllTerminals();
  ::raise(signal);
  errno = savedErrno;
}

constexpr int kSgrForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37,
                                    90, 94, 92, 96, 91, 95, 93, 97};

}  // namespace

void PosixTerminal::installExitHandlers() {
  installExitFlush();
  static const bool installed = [] {
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
      struct sigaction old {};
      if (::sigaction(signal, nullptr, &old) != 0) continue;
      if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
      struct sigaction action {};
      action.sa_handler = restoreOnSignal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESETHAND;
      ::sigaction(signal, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

int PosixTerminal::ansiColourCode(int colour) { return kSgrForeground[colour & 15]; }

PosixTerminal::PosixTerminal(int inFd, int outFd)
    : inFd_(inFd), outFd_(outFd), decoder_(/*fromTerminal=*/::isatty(inFd) != 0) {
  registerLive(this);
  installExitFlush();
  if (::isatty(inFd_) == 0 || ::tcgetattr(inFd_, &saved_) != 0) return;
  termios raw = saved_;
  ::cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Guard first, so that a signal arriving right after the switch restores.
  restoreSlot_ = claimRestoreSlot(inFd_, saved_);
  installExitHandlers();
  if (::tcsetattr(inFd_, TCSANOW, &raw) == 0) {
    raw_ = true;
  } else {
    releaseRestoreSlot(restoreSlot_);
    restoreSlot_ = -1;
  }
}

PosixTerminal::~PosixTerminal() {
  flush();
  if (raw_) ::tcsetattr(inFd_, TCSANOW, &saved_);
  releaseRestoreSlot(restoreSlot_);
  unregisterLive(this);
}

// ---- output ----

void PosixTerminal::put(std::string_view bytes) {
  out_.append(bytes);
  if (out_.size() >= kFlushThreshold) flush();
}

void PosixTerminal::flush() {
  std::size_t done = 0;
  while (done < out_.size()) {
    const ssize_t n = ::write(outFd_, out_.data() + done, out_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{outFd_, POLLOUT, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) break;
      if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) break;
    } else {
      break;  // the screen is gone; there is no one to tell
    }
  }
  out_.clear();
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
  char bytes[4096];
  const ssize_t n = ready < 0 || (p.revents & POLLNVAL) != 0 ? -1 : ::read(inFd_, bytes, sizeof bytes);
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
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return false;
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
  return line;
}

bool PosixTerminal::breakRequested() {
  // Long computations call this now and then: a good moment to show output.
  if (!out_.empty()) flush();
  gather(/*waitForEscape=*/false);
  auto& keys = decoder_.keys();
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    if (*it == "\x1b" || *it == "\x03") {
      keys.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace platform
