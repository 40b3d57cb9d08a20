#pragma once
// The interpreter's only way to the screen and the keyboard.

#include <optional>
#include <string>
#include <string_view>

namespace numentry {

class EntryConsole {
 public:
  virtual ~EntryConsole() = default;
  /// Writes text at the cursor, no line break.
  virtual void print(std::string_view text) = 0;
  /// Ends the screen line.
  virtual void endLine() = 0;
  /// Clears the screen, cursor to the top-left corner.
  virtual void clearScreen() = 0;
  /// Reads one typed line (echoed, at most 255 characters). nullopt when the
  /// input has ended.
  virtual std::optional<std::string> readLine() = 0;
  /// True when the operator pressed a break key (Esc, Ctrl-C) since the last
  /// call. Cheap enough to call every few thousand tokens, not every token.
  virtual bool breakRequested() = 0;
};

}  // namespace numentry
