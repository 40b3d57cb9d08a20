/*
 * Replays queued lines in order: reading a line arms its break, the next poll uses it up, and if
 * no poll comes first, the next read records it as missed.
 */
#include "numentry/fake_entry_console.h"

#include <utility>

namespace numentry {

FakeEntryConsole::FakeEntryConsole(std::vector<std::string> lines) {
  for (std::string& line : lines) type(std::move(line));
}

void FakeEntryConsole::type(std::string line) { lines_.push_back({std::move(line), false}); }

void FakeEntryConsole::typeWithBreak(std::string line) { lines_.push_back({std::move(line), true}); }

void FakeEntryConsole::abandonLine() { lines_.push_back({{}, false, true}); }

void FakeEntryConsole::print(std::string_view text) { transcript_ += text; }

void FakeEntryConsole::endLine() { transcript_ += '\n'; }

void FakeEntryConsole::clearScreen() {
  transcript_ += '\f';
  ++clears_;
}

EntryLine FakeEntryConsole::readLine() {
  if (breakPending_) breakMissed_ = true;
  breakPending_ = false;
  if (lines_.empty()) return EntryLine::endOfInput();
  Line line = std::move(lines_.front());
  lines_.pop_front();
  ++linesRead_;
  // An abandoned line counts as read but arms no break.
  if (line.abandoned) return EntryLine::abandoned();
  breakPending_ = line.withBreak;
  return EntryLine::entered(std::move(line.text));
}

bool FakeEntryConsole::breakRequested() {
  ++breakChecks_;
  if (breakPending_) {
    breakPending_ = false;
    return true;
  }
  // The count already includes this call: after breakAfter(2) the third poll is the first to give
  // true. A negative limit turns this off.
  return breakAfterCalls_ >= 0 && breakChecks_ > breakAfterCalls_;
}

}  // namespace numentry
