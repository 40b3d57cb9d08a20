#pragma once
// What the bytes written to a screen have done to it, as far as handing the
// terminal back needs to know: the cursor's column and the colours.

#include <string>
#include <string_view>

namespace platform {

/// Follows the bytes a console writes, as a terminal reads them. Knows only
/// what the program itself wrote: another process writing to the same
/// terminal is not seen.
class ScreenPosition {
 public:
  /// Takes the bytes that reached the screen; a sequence may be split
  /// across calls at any byte.
  void follow(std::string_view bytes);

  /// True while the cursor stands in column 1 (as it does at the start):
  /// after a CR, a clear screen with its cursor home, or a move to column 1.
  bool atLineStart() const { return column_ == 1; }
  /// True once a colour was set and not reset since (SGR 0 or a bare SGR).
  bool coloured() const { return coloured_; }

 private:
  enum class State { Text, Escape, Csi };

  void finishCsi(char final);

  State state_ = State::Text;
  int column_ = 1;
  bool coloured_ = false;
  std::string params_;
};

/// What hands a screen back: "\x1b[0m" (the terminal's own colours) when it
/// is coloured, then "\r\n" unless the cursor is in column 1, so that the
/// shell's prompt starts a fresh line in its usual colours.
std::string handBackText(bool coloured, bool atLineStart);

}  // namespace platform
