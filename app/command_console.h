#pragma once
// The program's console in command mode: no screen to draw on and no keys.
// What the operations write (a refusal's message, a fatal error) goes, line
// by line, to a stream, normally stderr; cursor moves, colours and clearing
// do nothing.

#include <ostream>
#include <string>

#include "platform/console.h"

namespace app {

class CommandConsole : public platform::Console {
 public:
  explicit CommandConsole(std::ostream& out) : out_(out) {}
  ~CommandConsole() override { finish(); }

  /// Writes an unfinished line.
  void finish();

  void clearScreen() override {}
  void setForeground(int) override {}
  void setColours(int, int) override {}
  void moveToColumn(int) override {}
  void write(std::string_view text) override { line_ += text; }
  /// Ends the line written since the last one; with nothing written it does
  /// nothing, so "move to a new line" never leaves an empty line.
  void endLine() override;

  platform::KeyPoll pollKey() override { return {platform::KeyPoll::Kind::EndOfInput, {}}; }
  void waitForKey() override {}
  platform::TypedLine readLine(std::size_t) override { return platform::TypedLine::endOfInput(); }
  bool breakRequested() override { return false; }
  /// Flushes the stream; an unfinished line waits for its end.
  void flush() override { out_.flush(); }

 private:
  std::ostream& out_;
  std::string line_;
};

}  // namespace app
