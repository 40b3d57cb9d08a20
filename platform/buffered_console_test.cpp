/*
 * Runs BufferedConsole against scripted input and an in-memory screen, so that a test can compare
 * the exact bytes written and the exact keys left. The private overrides are the system side: pump
 * supplies one chunk through feedBytes, or calls endInput when the script is used up, and
 * writeSome collects the output. A test sets the public switches first, then acts through the
 * console's own methods, then checks the screen and the counters.
 */
#include "platform/buffered_console.h"

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

/// A system's console reduced to scripts: each pump hands over the next
/// chunk of input bytes (an empty script ends the input), each write takes
/// at most `writeLimit` bytes, and `screenFails` makes every write fail.
class ScriptedConsole final : public BufferedConsole {
 public:
  explicit ScriptedConsole(std::vector<std::string> chunks, bool live = false)
      : chunks_(chunks.begin(), chunks.end()), live_(live) {}

  std::string screen;
  std::size_t writeLimit = 4096;
  bool screenFails = false;
  int discards = 0;
  int pumpsAfterEnd = 0;

  using BufferedConsole::outputPending;

 private:
  bool pump(int) override {
    // Looked at before this call can end the input itself, so the pump that finds the script empty
    // for the first time is not counted, but one after it is.
    if (inputEnded()) ++pumpsAfterEnd;
    if (chunks_.empty()) {
      endInput();
      return false;
    }
    feedBytes(chunks_.front());
    chunks_.pop_front();
    return true;
  }
  std::size_t writeSome(std::string_view bytes) override {
    if (screenFails) return 0;
    const std::size_t n = std::min(bytes.size(), writeLimit);
    screen.append(bytes.substr(0, n));
    return n;
  }
  bool keysTypedLive() const override { return live_; }
  void discardTypedAhead() override { ++discards; }

  std::deque<std::string> chunks_;
  bool live_;
};

std::vector<std::string> keysLeft(ScriptedConsole& console) {
  std::vector<std::string> keys;
  // Takes the keys out for good and stops at Nothing as well as at EndOfInput.
  for (;;) {
    KeyPoll poll = console.pollKey();
    if (poll.kind != KeyPoll::Kind::Key) break;
    keys.push_back(poll.text);
  }
  return keys;
}

TEST(BufferedConsole, BreakFromAScriptTakesOnlyTheBreakKey) {
  for (const char* breakKey : {"\x03", "\x1b"}) {
    ScriptedConsole console({std::string("ab") + breakKey + "c"});
    EXPECT_TRUE(console.breakRequested()) << breakKey;
    EXPECT_EQ(console.discards, 0);
    EXPECT_EQ(keysLeft(console), (std::vector<std::string>{"a", "b", "c"}));
    // The first call consumed the break key, and input that merely ran out is no break.
    EXPECT_FALSE(console.breakRequested());
  }
}

TEST(BufferedConsole, BreakTypedLiveDropsEverythingTypedAhead) {
  // The literal is split because "c" is a hex digit: "\x03c" would be one character of code 0x3C.
  ScriptedConsole console({"ab\x03" "c"}, /*live=*/true);
  EXPECT_TRUE(console.breakRequested());
  EXPECT_EQ(console.discards, 1);
  EXPECT_TRUE(keysLeft(console).empty());
}

TEST(BufferedConsole, LoneEscAtTheEndIsTheEscKeyOnceInputEnds) {
  // An Esc may begin an arrow key's sequence, so only the end of the input settles that it was
  // typed alone.
  ScriptedConsole console({"x\x1b"});
  EXPECT_EQ(keysLeft(console), (std::vector<std::string>{"x", "\x1b"}));
  EXPECT_EQ(console.pollKey().kind, KeyPoll::Kind::EndOfInput);
  EXPECT_EQ(console.pollKey().kind, KeyPoll::Kind::EndOfInput);
  EXPECT_EQ(console.pumpsAfterEnd, 0);
}

TEST(BufferedConsole, PartialWritesGoOnWhereTheyStopped) {
  ScriptedConsole console({});
  // The 20 bytes expected below need at least seven writes of 3, with cuts inside the escape
  // sequences.
  console.writeLimit = 3;
  console.setColours(14, 1);
  console.moveToColumn(0);
  console.write("status");
  console.endLine();
  console.flush();
  // Palette colour 14 comes out as 93 and background 1 as 44; column 0, below the 1-based range,
  // comes out as column 1.
  EXPECT_EQ(console.screen, "\x1b[93;44m\x1b[1Gstatus\r\n");
  EXPECT_FALSE(console.screenLost());
}

TEST(BufferedConsole, FailedWriteLosesTheScreenAndEndsTheInput) {
  ScriptedConsole console({"12\r"});
  console.screenFails = true;
  console.write("prompt");
  // A whole line is waiting in the script, yet the failed screen wins and none of it is returned.
  EXPECT_EQ(console.readLine(10), TypedLine::endOfInput());
  EXPECT_TRUE(console.screenLost());
  EXPECT_FALSE(console.outputPending());
  EXPECT_EQ(console.pollKey().kind, KeyPoll::Kind::EndOfInput);
  EXPECT_TRUE(console.breakRequested());
  console.write("more");
  EXPECT_FALSE(console.outputPending());
}

TEST(BufferedConsole, ReadLineEchoesAndGivesThePartialLineAtTheEnd) {
  ScriptedConsole console({"4", "2"});
  // No Enter was typed: the end of the input closes the line, and the line break is still echoed.
  EXPECT_EQ(console.readLine(10), TypedLine::entered("42"));
  EXPECT_EQ(console.screen, "42\r\n");
}

}  // namespace
}  // namespace platform
