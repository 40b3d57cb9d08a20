/*
 * Feeds ScreenPosition the kind of bytes a console program writes and compares its column-1 and
 * colour answers with a table. Each row runs on one fresh object as a single piece and on another
 * byte by byte. A last test pins the text that hands the screen back for the four combinations of
 * those two answers.
 */
#include "platform/screen_position.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

struct Case {
  const char* name;
  std::string bytes;
  bool atLineStart;
  bool coloured;
};

// What the program writes, and where it leaves the cursor and the pen.
const std::vector<Case>& cases() {
  // Columns count from 1. For "ab", backspace, blank, backspace the column goes 2, 3, 2, 3, 2, so
  // the cursor is not at the line start; three right and five left goes to 4 and is then held at
  // 1.
  static const std::vector<Case> table = {
      {"nothing yet", "", true, false},
      {"clear screen", "Q\x1b[2J\x1b[H", true, false},
      {"the quit key's echo in bright white", "\x1b[93m\x1b[1GQ\x1b[97m", false, true},
      {"a fatal error's message", "x\r\n\x1b[37;40mError 5 at pgm-ctr: queryStatus\r\n", true, true},
      {"a status line", "\x1b[2G R=50255000.000000Hz\r\n", true, false},
      {"moved to column 1 before a poll", "S R=\x1b[1G", true, false},
      {"moved to column 1 by a bare G", "abc\x1b[G", true, false},
      {"column 2", "\x1b[2G", false, false},
      {"a line feed alone keeps the column", "ab\n", false, false},
      {"backspaces back to column 1", "ab\b\b", true, false},
      {"erasing the last typed character", "ab\b \b", false, false},
      {"a tab", "\t", false, false},
      {"cursor right and left", "\x1b[3C\x1b[5D", true, false},
      {"UTF-8 counts one column per character", "\xc3\xa9\r\xc3\xa9", false, false},
      {"a bell prints nothing", "\r\x07", true, false},
      {"SGR 0 resets the colours", "\x1b[93mx\x1b[0m\r", true, false},
      {"a bare SGR resets the colours", "\x1b[93m\x1b[m", true, false},
      {"cursor home with a column", "x\x1b[5;1H", true, false},
      {"cursor to row and column", "\x1b[5;7H", false, false},
      {"another Esc sequence changes nothing", "\x1b" "7\x1b" "8", true, false},
  };
  return table;
}

TEST(ScreenPosition, FollowsTheCursorColumnAndTheColours) {
  for (const Case& c : cases()) {
    ScreenPosition screen;
    screen.follow(c.bytes);
    EXPECT_EQ(screen.atLineStart(), c.atLineStart) << c.name;
    EXPECT_EQ(screen.coloured(), c.coloured) << c.name;
    // Split into single bytes, as partial writes may cut them.
    ScreenPosition bytewise;
    // The parser's state must outlive a call: the cursor move to 5;1 comes as six calls, and only
    // the final H sets the column.
    for (char byte : c.bytes) bytewise.follow(std::string(1, byte));
    EXPECT_EQ(bytewise.atLineStart(), c.atLineStart) << c.name << ", byte by byte";
    EXPECT_EQ(bytewise.coloured(), c.coloured) << c.name << ", byte by byte";
  }
}

TEST(ScreenPosition, HandBackTextResetsColoursAndEndsTheLine) {
  // The colour reset goes before the line end, so the new line already starts in the terminal's
  // own colours.
  EXPECT_EQ(handBackText(true, false), "\x1b[0m\r\n");
  EXPECT_EQ(handBackText(true, true), "\x1b[0m");
  EXPECT_EQ(handBackText(false, false), "\r\n");
  EXPECT_EQ(handBackText(false, true), "");
}

}  // namespace
}  // namespace platform
