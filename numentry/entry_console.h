#pragma once
// The interpreter's only way to the screen and the keyboard.

#include <string>
#include <string_view>
#include <utility>

namespace numentry {

/// What EntryConsole::readLine gives: the typed line, or why there is none.
struct EntryLine {
  enum class End {
    Enter,       ///< the line was typed (or the end of input cut it off)
    Abandoned,   ///< the operator gave the entry up (Ctrl-C)
    EndOfInput,  ///< no line will come
  };
  End end = End::EndOfInput;
  std::string text;  ///< for Enter

  static EntryLine entered(std::string text) { return {End::Enter, std::move(text)}; }
  static EntryLine abandoned() { return {End::Abandoned, {}}; }
  static EntryLine endOfInput() { return {End::EndOfInput, {}}; }
  friend bool operator==(const EntryLine&, const EntryLine&) = default;
};

class EntryConsole {
 public:
  virtual ~EntryConsole() = default;
  /// Writes text at the cursor, no line break.
  virtual void print(std::string_view text) = 0;
  /// Ends the screen line.
  virtual void endLine() = 0;
  /// Clears the screen, cursor to the top-left corner.
  virtual void clearScreen() = 0;
  /// Reads one typed line (echoed, at most 255 characters), or learns that
  /// the entry was abandoned or that the input has ended.
  virtual EntryLine readLine() = 0;
  /// True when the operator pressed a break key (Esc, Ctrl-C) since the last
  /// call. Cheap enough to call every few thousand tokens, not every token.
  virtual bool breakRequested() = 0;
};

}  // namespace numentry
