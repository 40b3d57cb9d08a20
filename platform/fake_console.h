#pragma once
// A scripted Console for tests: keys go in, a transcript of the drawing
// comes out.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/line_editor.h"

namespace platform {

/// Plays a script of keys and records everything drawn.
///
/// Transcript: written text as is; clearScreen "{CLS}"; setForeground(n)
/// "{FG n}"; setColours(f, b) "{FG f BG b}"; moveToColumn(n) "{COL n}";
/// endLine "\n". readLine runs the real LineEditor over the queued keys, so
/// its echo is recorded as a terminal would show it ("\b \b" for an erased
/// character) and its line end as "\n".
///
/// Input: the queued keys in order. A pause makes pollKey give Nothing; keys
/// queued after it have "not been typed yet": breakRequested does not see
/// them, waitForKey and readLine skip the pause. When the script is used up
/// the input has ended: pollKey gives EndOfInput, readLine EndOfInput (or
/// the partial line, as PosixTerminal does).
class FakeConsole : public Console {
 public:
  /// Queues every character of `keys` as a key of its own.
  void typeKeys(std::string_view keys);
  /// Queues one key text, e.g. extendedKey(scan::kUp).
  void typeKey(std::string key);
  /// Queues the characters of `line`, then Enter ("\r").
  void typeLine(std::string_view line);
  /// The next `polls` calls of pollKey give Nothing.
  void pause(int polls = 1);
  /// The screen fails for good, as a closed pipe would: the keys still
  /// queued are gone and the input has ended (see Console::screenLost).
  void loseScreen();

  /// Everything drawn so far, with the markers above.
  const std::string& transcript() const { return transcript_; }
  /// The transcript cut at its "\n" markers; a last unfinished row counts.
  std::vector<std::string> lines() const;
  void clearTranscript() { transcript_.clear(); }
  /// Keys still queued (pauses not counted).
  std::size_t keysLeft() const;
  /// The colours last set; -1 until one is set.
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  /// Calls of flush(), and waits for a key (which flush as a terminal does).
  int flushCount() const { return flushes_; }

  void clearScreen() override;
  void setForeground(int colour) override;
  void setColours(int foreground, int background) override;
  void moveToColumn(int column) override;
  void write(std::string_view text) override;
  void endLine() override;
  KeyPoll pollKey() override;
  void waitForKey() override;
  TypedLine readLine(std::size_t maxLength) override;
  bool breakRequested() override;
  void flush() override { ++flushes_; }
  bool screenLost() const override { return screenLost_; }

 private:
  struct Step {
    std::string key;  ///< empty: a pause
    int pausePolls = 0;
  };

  std::deque<Step> script_;
  std::string transcript_;
  LineHistory history_;
  int foreground_ = -1;
  int background_ = -1;
  int flushes_ = 0;
  bool screenLost_ = false;
};

}  // namespace platform
