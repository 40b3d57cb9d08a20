#pragma once
// A scripted EntryConsole for tests, fuzzers and benchmarks: typed lines come
// from a queue, output is recorded as one transcript, and a break key can be
// pressed after a number of polls or while a given line runs.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numentry/entry_console.h"

namespace numentry {

class FakeEntryConsole : public EntryConsole {
 public:
  FakeEntryConsole() = default;
  explicit FakeEntryConsole(std::vector<std::string> lines);

  /// Queues one more typed line.
  void type(std::string line);
  /// Queues a line during whose run the break key is pressed: the first
  /// breakRequested after it was read gives true.
  void typeWithBreak(std::string line);
  /// Queues a line the operator abandons while typing it.
  void abandonLine();

  /// breakRequested gives false for its first `calls` calls, true after.
  void breakAfter(int calls) { breakAfterCalls_ = calls; }

  /// Everything printed: endLine is "\n", clearScreen is "\f". Typed lines
  /// are not echoed.
  const std::string& transcript() const { return transcript_; }
  int linesRead() const { return linesRead_; }
  std::size_t linesLeft() const { return lines_.size(); }
  int clears() const { return clears_; }
  int breakChecks() const { return breakChecks_; }
  /// True when a break pressed by typeWithBreak was never asked for: its
  /// line ended before the interpreter looked for a break.
  bool breakMissed() const { return breakMissed_ || breakPending_; }

  void print(std::string_view text) override;
  void endLine() override;
  void clearScreen() override;
  EntryLine readLine() override;
  bool breakRequested() override;

 private:
  struct Line {
    std::string text;
    bool withBreak = false;
    bool abandoned = false;
  };

  std::deque<Line> lines_;
  std::string transcript_;
  int linesRead_ = 0;
  int clears_ = 0;
  int breakChecks_ = 0;
  int breakAfterCalls_ = -1;
  bool breakPending_ = false;  ///< pressed while the line that runs now
  bool breakMissed_ = false;
};

}  // namespace numentry
