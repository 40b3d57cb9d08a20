/*
 * Plays queued keys and pauses from one script and appends all drawing to one transcript. pollKey,
 * readLine and breakRequested all consume the same queue, so the order in which a test calls them
 * decides who gets which key. A step with an empty key is a pause, and the code that queues and
 * reads steps relies on that.
 */
#include "platform/fake_console.h"

#include <algorithm>
#include <utility>

namespace platform {

void FakeConsole::typeKeys(std::string_view keys) {
  for (char c : keys) script_.push_back({std::string(1, c)});
}

void FakeConsole::typeKey(std::string key) {
  // An empty key would be played as a pause, so it is not queued.
  if (!key.empty()) script_.push_back({std::move(key)});
}

void FakeConsole::typeLine(std::string_view line) {
  typeKeys(line);
  typeKeys("\r");
}

void FakeConsole::pause(int polls) {
  if (polls > 0) script_.push_back({{}, polls});
}

std::vector<std::string> FakeConsole::lines() const {
  std::vector<std::string> rows;
  std::size_t start = 0;
  // "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a": nothing after the last break means
  // no further row.
  for (std::size_t end; (end = transcript_.find('\n', start)) != std::string::npos; start = end + 1) {
    rows.push_back(transcript_.substr(start, end - start));
  }
  if (start < transcript_.size()) rows.push_back(transcript_.substr(start));
  return rows;
}

std::size_t FakeConsole::keysLeft() const {
  return static_cast<std::size_t>(
      std::count_if(script_.begin(), script_.end(), [](const Step& s) { return !s.key.empty(); }));
}

void FakeConsole::clearScreen() { transcript_ += "{CLS}"; }

void FakeConsole::setForeground(int colour) {
  foreground_ = colour;
  transcript_ += "{FG " + std::to_string(colour) + "}";
}

void FakeConsole::setColours(int foreground, int background) {
  foreground_ = foreground;
  background_ = background;
  transcript_ += "{FG " + std::to_string(foreground) + " BG " + std::to_string(background) + "}";
}

void FakeConsole::moveToColumn(int column) {
  transcript_ += "{COL " + std::to_string(column) + "}";
}

void FakeConsole::write(std::string_view text) { transcript_ += text; }

void FakeConsole::endLine() { transcript_ += "\n"; }

KeyPoll FakeConsole::pollKey() {
  if (script_.empty()) return {KeyPoll::Kind::EndOfInput, {}};
  Step& step = script_.front();
  if (step.key.empty()) {
    // After pause(2) the first poll counts down to 1 and the second to 0, which removes the step;
    // both give Nothing, and the third poll reaches the key behind it.
    if (--step.pausePolls <= 0) script_.pop_front();
    return {KeyPoll::Kind::Nothing, {}};
  }
  // The text is moved out first, because pop_front destroys the step it refers to.
  KeyPoll poll{KeyPoll::Kind::Key, std::move(step.key)};
  script_.pop_front();
  return poll;
}

void FakeConsole::waitForKey() {
  // Counts as a flush, so readLine adds one for each key it asks for, and one more when it finds
  // the script used up.
  ++flushes_;
  while (!script_.empty() && script_.front().key.empty()) script_.pop_front();
}

TypedLine FakeConsole::readLine(std::size_t maxLength) {
  TypedLine line = readEditedLine(
      maxLength, history_, [this](std::string_view text) { write(text); }, [this] { endLine(); },
      [this]() -> std::optional<std::string> {
        waitForKey();  // skips the pauses
        if (script_.empty()) return std::nullopt;
        std::string key = std::move(script_.front().key);
        script_.pop_front();
        return key;
      });
  // Overrides whatever the editor made of the input, so a lost screen never yields an entered
  // line.
  if (screenLost_) return TypedLine::endOfInput();
  return line;
}

void FakeConsole::loseScreen() {
  screenLost_ = true;
  // The empty script is what makes pollKey report EndOfInput.
  script_.clear();
}

bool FakeConsole::breakRequested() {
  if (screenLost_) return true;
  // Stops at the first pause, as the keys behind it do not count as typed yet. Only the break key
  // is erased: "a", Esc, "b" leaves "a" and "b" in order.
  for (auto it = script_.begin(); it != script_.end() && !it->key.empty(); ++it) {
    if (it->key == "\x1b" || it->key == "\x03") {
      script_.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace platform
