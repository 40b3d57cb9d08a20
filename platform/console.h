#pragma once
// The text console the program draws on and reads keys from.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

/// What one key poll found.
struct KeyPoll {
  enum class Kind { Nothing, Key, EndOfInput };
  Kind kind = Kind::Nothing;
  /// For Kind::Key: one character, or a character of code 0 followed by the
  /// PC scan code of an extended key (arrows, Home, F1...), or a paste: code
  /// 0, 0xFF and the pasted bytes (pasteKey, platform/key_decoder.h).
  std::string text;
};

/// What Console::readLine gives: the line, or why there is none.
struct TypedLine {
  enum class End {
    Enter,       ///< Enter ended the line, or the end of the input cut it off
    Abandoned,   ///< Ctrl-C: the operator gave the entry up
    EndOfInput,  ///< the input ended before a key of the line was typed
  };
  End end = End::EndOfInput;
  std::string text;  ///< the line, for Enter

  static TypedLine entered(std::string text) { return {End::Enter, std::move(text)}; }
  static TypedLine abandoned() { return {End::Abandoned, {}}; }
  static TypedLine endOfInput() { return {End::EndOfInput, {}}; }
  friend bool operator==(const TypedLine&, const TypedLine&) = default;
};
void PrintTo(const TypedLine& line, std::ostream* out);

/// An 80-column text screen that scrolls at the bottom, plus the keyboard.
/// Output may be buffered; it is flushed before any wait for input.
class Console {
 public:
  virtual ~Console() = default;

  /// Clears the whole screen; the cursor goes to the top-left corner.
  virtual void clearScreen() = 0;
  /// Sets the foreground colour, an index of the 16-colour text palette
  /// (0 black ... 7 light grey ... 14 yellow, 15 white). Background kept.
  virtual void setForeground(int colour) = 0;
  /// Sets foreground and background, both palette indexes.
  virtual void setColours(int foreground, int background) = 0;
  /// Moves the cursor to a 1-based column of its current row.
  virtual void moveToColumn(int column) = 0;
  /// Writes text at the cursor, without a line break.
  virtual void write(std::string_view text) = 0;
  /// Ends the line: the cursor goes to column 1 of the next row.
  virtual void endLine() = 0;

  /// Never waits. Takes the next queued key, if any; once the input has
  /// ended and no key is left, EndOfInput every time.
  virtual KeyPoll pollKey() = 0;
  /// Blocks, using no CPU, until pollKey has something to give.
  virtual void waitForKey() = 0;
  /// Reads one line with echo and simple editing; at most maxLength
  /// characters. Enter ends it and moves to the next line; so does Ctrl-C,
  /// which abandons it (End::Abandoned, the text dropped). EndOfInput when
  /// the input ended before a key of the line was typed (input that is not a
  /// terminal ran out, or the terminal hung up); a line the end of input cut
  /// off is given as if Enter had ended it.
  virtual TypedLine readLine(std::size_t maxLength) = 0;
  /// True when Esc or Ctrl-C has been typed since the last call; that key is
  /// consumed. On a terminal the keys typed ahead are dropped with it, as a
  /// shell drops them on Ctrl-C; scripted keys (a pipe, a file) stay queued
  /// in order.
  virtual bool breakRequested() = 0;

  virtual void flush() = 0;

  /// True once the screen has failed for good (a pipe whose reader ended, a
  /// terminal gone): nothing more is written, and from then on the input
  /// counts as ended (pollKey EndOfInput, readLine EndOfInput, breakRequested
  /// true), so that every wait and every long computation comes to an end.
  virtual bool screenLost() const { return false; }
};

}  // namespace platform
