#pragma once
// Editing one typed line, key by key: the logic behind Console::readLine.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace platform {

/// The lines typed so far in this run, newest first, for recall with Up.
class LineHistory {
 public:
  static constexpr std::size_t kCapacity = 32;

  /// Remembers a finished line. Empty lines, and a repeat of the newest
  /// line, are not added; past kCapacity the oldest line is forgotten.
  void add(const std::string& line);
  std::size_t size() const { return lines_.size(); }
  /// back = 0 is the newest line; back < size().
  const std::string& entry(std::size_t back) const { return lines_[back]; }

 private:
  std::deque<std::string> lines_;
};

/// Where the editor's echo goes.
class LineEcho {
 public:
  virtual ~LineEcho() = default;
  /// Text at the cursor; "\b \b" erases the character left of it.
  virtual void echo(std::string_view text) = 0;
  /// The line is finished: cursor to column 1 of the next row.
  virtual void endLine() = 0;
};

/// One line being typed. Keys are key texts as Console::pollKey gives them.
///
/// - A printable ASCII character (32..126) is added and echoed while the line
///   is shorter than maxLength; beyond that it is ignored. A tab is added
///   likewise and echoed as one blank.
/// - Backspace (8 or 127) and Left remove the last character ("\b \b").
/// - Esc (27) removes the whole line, erasing its echo.
/// - Enter (13 or 10) finishes the line: endLine(), and a non-empty line goes
///   into the history.
/// - Ctrl-C (3) abandons the line: endLine(); the text stays on the screen
///   and goes into no history.
/// - A paste key (pasteKey) types its printable ASCII characters and tabs as
///   if each were pressed (up to maxLength); its other bytes, line ends
///   included, are dropped, so only the operator's own Enter ends the line.
/// - Up replaces the line with the previous line of the history (further back
///   on each press), Down with the next newer one and, past the newest, with
///   the empty line. The recalled text is edited like typed text.
/// - Every other key (other control characters, other extended keys) is
///   ignored.
class LineEditor {
 public:
  LineEditor(std::size_t maxLength, LineHistory& history, LineEcho& echo);

  /// Applies one key. True when the key finished or abandoned the line;
  /// press() must not be called again after that.
  bool press(std::string_view key);

  /// True once Ctrl-C abandoned the line.
  bool abandoned() const { return abandoned_; }

  /// Finishes the line without Enter (the input ended): echoes the line end
  /// and records the line like Enter does.
  void finish();

  const std::string& text() const { return text_; }

 private:
  void eraseAll();
  void replaceWith(const std::string& line);
  void type(char c);

  std::size_t maxLength_;
  LineHistory& history_;
  LineEcho& echo_;
  std::string text_;
  /// How far back Up has gone: 0 is the line being typed, n is entry(n - 1).
  std::size_t recalled_ = 0;
  bool abandoned_ = false;
};

/// Where the keys of a line come from.
class KeySource {
 public:
  virtual ~KeySource() = default;
  /// The next key, waiting for it if need be; nullopt once the input has
  /// ended and no key is left.
  virtual std::optional<std::string> nextKey() = 0;
};

/// The line-reading loop behind every Console::readLine: keys from `keys`
/// go to a LineEditor until one finishes or abandons the line. EndOfInput
/// when the input ended before a key of the line; a line the end of input
/// cut off is finished as Enter would. Keys after the one that ended the
/// line are not taken.
TypedLine readEditedLine(KeySource& keys, std::size_t maxLength, LineHistory& history,
                         LineEcho& echo);

/// The same loop for a console that hands in its own steps: `put(text)`
/// echoes, `endLine()` ends the line, `nextKey()` is KeySource::nextKey.
template <class Put, class EndLine, class NextKey>
TypedLine readEditedLine(std::size_t maxLength, LineHistory& history, Put put,
                                          EndLine endLine, NextKey nextKey) {
  struct Steps : LineEcho, KeySource {
    Steps(Put& p, EndLine& e, NextKey& n) : put(p), end(e), next(n) {}
    void echo(std::string_view text) override { put(text); }
    void endLine() override { end(); }
    std::optional<std::string> nextKey() override { return next(); }
    Put& put;
    EndLine& end;
    NextKey& next;
  } steps(put, endLine, nextKey);
  return readEditedLine(steps, maxLength, history, steps);
}

}  // namespace platform
