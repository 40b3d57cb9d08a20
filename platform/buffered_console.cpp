#include "platform/buffered_console.h"

#include <iterator>

namespace platform {

namespace {

constexpr int kEscapeWaitMs = 25;
constexpr std::size_t kFlushThreshold = 4096;

constexpr int kSgrForeground[] = {30, 34, 32, 36, 31, 35, 33, 37,
                                  90, 94, 92, 96, 91, 95, 93, 97};
// ansiColourCode takes the index modulo 16: one code for each colour.
static_assert(std::size(kSgrForeground) == 16);

}  // namespace

BufferedConsole::BufferedConsole(bool fromTerminal) : decoder_(fromTerminal) {}

int BufferedConsole::ansiColourCode(int colour) { return kSgrForeground[colour & 15]; }

// ---- output ----

void BufferedConsole::put(std::string_view bytes) {
  if (screenLost_ || outputStopped_) return;
  pending_.append(bytes);
  if (pending_.size() >= kFlushThreshold) flush();
}

void BufferedConsole::flush() {
  std::size_t done = 0;
  while (done < pending_.size() && !screenLost_) {
    const std::size_t n = writeSome(std::string_view(pending_).substr(done));
    if (n == 0) {
      // A pipe whose reader ended, a full disk, a screen gone.
      loseScreen();
      break;
    }
    done += n;
  }
  pending_.clear();
}

void BufferedConsole::loseScreen() {
  screenLost_ = true;
  inputEnded_ = true;
  decoder_.keys().clear();
  decoder_.resolvePending();
  decoder_.keys().clear();
  escapeSince_.reset();
}

void BufferedConsole::clearScreen() { put("\x1b[2J\x1b[H"); }

void BufferedConsole::setForeground(int colour) {
  put("\x1b[" + std::to_string(ansiColourCode(colour)) + "m");
}

void BufferedConsole::setColours(int foreground, int background) {
  put("\x1b[" + std::to_string(ansiColourCode(foreground)) + ";" +
      std::to_string(ansiColourCode(background) + 10) + "m");
}

void BufferedConsole::moveToColumn(int column) {
  put("\x1b[" + std::to_string(column < 1 ? 1 : column) + "G");
}

void BufferedConsole::write(std::string_view text) { put(text); }

void BufferedConsole::endLine() { put("\r\n"); }

// ---- input ----

void BufferedConsole::feedBytes(std::string_view bytes) {
  if (bytes.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  decoder_.feed(bytes, now);
  // Any byte settles an earlier Esc, so a pending Esc now is a new one.
  if (decoder_.escapePending()) {
    escapeSince_ = now;
  } else {
    escapeSince_.reset();
  }
}

void BufferedConsole::endInput() {
  inputEnded_ = true;
  decoder_.resolvePending();
  escapeSince_.reset();
}

bool BufferedConsole::pumpInput(int timeoutMs) {
  if (inputEnded_) return false;
  return pump(timeoutMs);
}

int BufferedConsole::escapeMillisecondsLeft() const {
  if (!escapeSince_) return 0;
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - *escapeSince_);
  return kEscapeWaitMs - static_cast<int>(waited.count());
}

void BufferedConsole::gather(bool waitForEscape) {
  pumpInput(0);
  while (decoder_.escapePending()) {
    const int left = escapeMillisecondsLeft();
    if (left <= 0) {
      decoder_.resolvePending();
      escapeSince_.reset();
      return;
    }
    if (!waitForEscape) return;
    pumpInput(left);
  }
}

KeyPoll BufferedConsole::pollKey() {
  auto& queue = decoder_.keys();
  if (queue.empty()) gather(/*waitForEscape=*/true);
  if (!queue.empty()) {
    KeyPoll poll{KeyPoll::Kind::Key, std::move(queue.front())};
    queue.pop_front();
    return poll;
  }
  return KeyPoll{inputEnded_ ? KeyPoll::Kind::EndOfInput : KeyPoll::Kind::Nothing, {}};
}

void BufferedConsole::waitForKey() {
  flush();
  while (decoder_.keys().empty() && !inputEnded_) {
    if (decoder_.escapePending()) {
      gather(/*waitForEscape=*/true);
    } else {
      pumpInput(kWaitForever);
    }
  }
}

TypedLine BufferedConsole::readLine(std::size_t maxLength) {
  auto& queue = decoder_.keys();
  TypedLine line = readEditedLine(
      maxLength, history_, [this](std::string_view text) { put(text); }, [this] { endLine(); },
      [this, &queue]() -> std::optional<std::string> {
        waitForKey();
        if (queue.empty()) return std::nullopt;  // the input has ended
        std::string key = std::move(queue.front());
        queue.pop_front();
        return key;
      });
  if (line.end != TypedLine::End::EndOfInput) flush();
  // Without a screen no line is run, cut off or not: nobody saw it typed.
  if (screenLost_) return TypedLine::endOfInput();
  return line;
}

bool BufferedConsole::breakRequested() {
  // Long computations call this now and then: a good moment to show output.
  if (!pending_.empty()) flush();
  if (screenLost_) return true;
  gather(/*waitForEscape=*/false);
  auto& queue = decoder_.keys();
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (*it != "\x1b" && *it != "\x03") continue;
    if (!keysTypedLive()) {
      // Keys from a pipe or a file are a script: they stay, in order.
      queue.erase(it);
      return true;
    }
    // As a shell does on Ctrl-C: what was typed ahead goes with the break,
    // so that a reflexive Up and Enter cannot start the loop again.
    discardTypedAhead();
    decoder_.resolvePending();
    queue.clear();
    escapeSince_.reset();
    return true;
  }
  return false;
}

}  // namespace platform
