#pragma once
// The interpreter's narrow console, served by the program's console: the
// link's operations and their tests read typed input through it.

#include <utility>

#include "numentry/entry_console.h"
#include "platform/console.h"

namespace devicelink {

class EntryConsoleAdapter : public numentry::EntryConsole {
 public:
  /// Longest typed line.
  static constexpr std::size_t kMaxLine = 255;

  explicit EntryConsoleAdapter(platform::Console& console) : console_(console) {}
  void print(std::string_view text) override { console_.write(text); }
  void endLine() override { console_.endLine(); }
  void clearScreen() override { console_.clearScreen(); }
  numentry::EntryLine readLine() override {
    platform::TypedLine line = console_.readLine(kMaxLine);
    switch (line.end) {
      case platform::TypedLine::End::Enter: return numentry::EntryLine::entered(std::move(line.text));
      case platform::TypedLine::End::Abandoned: return numentry::EntryLine::abandoned();
      case platform::TypedLine::End::EndOfInput: break;
    }
    return numentry::EntryLine::endOfInput();
  }
  bool breakRequested() override { return console_.breakRequested(); }

 private:
  platform::Console& console_;
};

}  // namespace devicelink
