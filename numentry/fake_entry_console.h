#pragma once
// A scripted EntryConsole for tests: typed lines come from a queue, output is
// recorded as one transcript.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "numentry/entry_console.h"

namespace numentry {

class FakeEntryConsole : public EntryConsole {
 public:
  FakeEntryConsole() = default;
  explicit FakeEntryConsole(std::vector<std::string> lines) : lines_(lines.begin(), lines.end()) {}

  /// Queues one more typed line.
  void type(std::string line) { lines_.push_back(std::move(line)); }

  /// breakRequested gives false for its first `calls` calls, true after.
  void breakAfter(int calls) { breakAfterCalls_ = calls; }

  /// Everything printed: endLine is "\n", clearScreen is "\f". Typed lines
  /// are not echoed.
  const std::string& transcript() const { return transcript_; }
  int linesRead() const { return linesRead_; }
  int clears() const { return clears_; }
  int breakChecks() const { return breakChecks_; }

  void print(std::string_view text) override { transcript_ += text; }
  void endLine() override { transcript_ += '\n'; }
  void clearScreen() override {
    transcript_ += '\f';
    ++clears_;
  }
  std::optional<std::string> readLine() override {
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    ++linesRead_;
    return line;
  }
  bool breakRequested() override {
    ++breakChecks_;
    return breakAfterCalls_ >= 0 && breakChecks_ > breakAfterCalls_;
  }

 private:
  std::deque<std::string> lines_;
  std::string transcript_;
  int linesRead_ = 0;
  int clears_ = 0;
  int breakChecks_ = 0;
  int breakAfterCalls_ = -1;
};

}  // namespace numentry
