/*
 * Drives the line editor with scripted keys and compares the resulting text, the exact echo and
 * the history. keys() turns a short script into key texts, and type() feeds them to a fresh editor
 * until one ends the line. The history belongs to the caller, so several type() calls on the same
 * one build up the lines that a later script recalls. The last test runs readEditedLine instead,
 * over a source that counts the keys taken from it.
 */
#include "platform/line_editor.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/key_decoder.h"

namespace platform {
namespace {

/// Records the echo; the line end shows as "\n".
struct RecordingEcho : LineEcho {
  std::string screen;
  void echo(std::string_view text) override { screen += text; }
  void endLine() override { screen += "\n"; }
};

// These are built before any test runs, in the two-byte form that press() takes apart.
const std::string kUp = extendedKey(scan::kUp);
const std::string kDown = extendedKey(scan::kDown);
const std::string kLeft = extendedKey(scan::kLeft);

/// Keys from a string, one per character; "~U", "~D", "~L" stand for Up,
/// Down and Left, "~H" for Home and "~1" for F1.
std::vector<std::string> keys(std::string_view script) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < script.size(); ++i) {
    // The letter after '~' is consumed with it, and an unknown letter gives no key at all. A '~'
    // that ends the script has no letter to go with, so it is typed as itself.
    if (script[i] == '~' && i + 1 < script.size()) {
      switch (script[++i]) {
        case 'U': out.push_back(kUp); break;
        case 'D': out.push_back(kDown); break;
        case 'L': out.push_back(kLeft); break;
        case 'H': out.push_back(extendedKey(scan::kHome)); break;
        case '1': out.push_back(extendedKey(scan::kF1)); break;
        default: break;
      }
    } else {
      out.emplace_back(1, script[i]);
    }
  }
  return out;
}

struct Typed {
  std::string line;
  std::string echo;
  // Also true after Ctrl-C, since press() returns true for both endings; false when the script ran
  // out first.
  bool finished = false;
};

/// Types `script` into one editor; stops at the key that finishes the line.
Typed type(std::string_view script, LineHistory& history, std::size_t maxLength = 255) {
  // Declared before the editor, which keeps a reference to it.
  RecordingEcho echo;
  LineEditor editor(maxLength, history, echo);
  Typed result;
  for (const std::string& key : keys(script)) {
    if (editor.press(key)) {
      result.finished = true;
      break;
    }
  }
  result.line = editor.text();
  result.echo = echo.screen;
  return result;
}

TEST(LineEditor, EditingKeys) {
  struct Case {
    const char* name;
    std::string script;
    std::size_t maxLength;
    std::string line;
    std::string echo;
  };
  const std::string erase = "\b \b";
  // Some scripts are split into two literals because a hex escape takes in every hex digit that
  // follows: "\x7f" "4" is two characters, while "\x7f4" would be one escape. In the limit row,
  // "abcd\be" with room for 3 drops the d without echo, Backspace then removes the c, and the e
  // fits again, giving "abe".
  const std::vector<Case> table = {
      {"Enter as CR", "12\r", 255, "12", "12\n"},
      {"Enter as LF", "12\n", 255, "12", "12\n"},
      {"empty line", "\r", 255, "", "\n"},
      {"Backspace 8 and 127", "123\b\x7f" "4\r", 255, "14", "123" + erase + erase + "4\n"},
      {"Left removes the last character", "ab~Lc\r", 255, "ac", "ab" + erase + "c\n"},
      {"Backspace on an empty line does nothing", "\b~La\r", 255, "a", "a\n"},
      {"Esc removes everything", "abc\x1b" "d\r", 255, "d", "abc" + erase + erase + erase + "d\n"},
      {"Esc on an empty line echoes nothing", "\x1b\r", 255, "", "\n"},
      {"keys past the limit are ignored", "abcd\be\r", 3, "abe", "abc" + erase + "e\n"},
      {"control characters ignored", "\x01\x02\x1a" "a\r", 255, "a", "a\n"},
      {"a tab is kept and shown as a blank", "1\t2\r", 255, "1\t2", "1 2\n"},
      {"Backspace removes a tab", "1\t\b2\r", 255, "12", "1 " + erase + "2\n"},
      {"a tab counts toward the limit", "ab\tc\r", 2, "ab", "ab\n"},
      {"other extended keys ignored", "~H~1a\r", 255, "a", "a\n"},
      {"non-ASCII bytes ignored", "\xe9" "a\xff\r", 255, "a", "a\n"},
      {"blanks and punctuation are typed", " 1,\"x\" \r", 255, " 1,\"x\" ", " 1,\"x\" \n"},
  };
  for (const Case& c : table) {
    LineHistory history;
    const Typed t = type(c.script, history, c.maxLength);
    EXPECT_TRUE(t.finished) << c.name;
    EXPECT_EQ(t.line, c.line) << c.name;
    EXPECT_EQ(t.echo, c.echo) << c.name;
  }
}

// Ctrl-C gives the line up: it ends there, the text stays on the screen,
// and nothing of it is kept, not even in the history.
TEST(LineEditor, CtrlCAbandonsTheLine) {
  for (const char* script : {"12\x03", "\x03", "~U\x03"}) {
    LineHistory history;
    // Gives "~U" a line to recall, and the size check below a count of 1 that must not change.
    type("old\r", history);
    RecordingEcho echo;
    LineEditor editor(255, history, echo);
    bool ended = false;
    for (const std::string& key : keys(script)) {
      ended = editor.press(key);
      if (ended) break;
    }
    EXPECT_TRUE(ended) << script;
    EXPECT_TRUE(editor.abandoned()) << script;
    // Only the ending is compared, because the scripts leave different text before it: "12",
    // nothing, and "old".
    EXPECT_TRUE(echo.screen.ends_with("\n")) << script;
    EXPECT_EQ(history.size(), 1u) << script;
  }
  LineHistory history;
  // type() stops at Ctrl-C, so "34" and the Enter never reach the editor.
  const Typed t = type("12\x03" "34\r", history);
  EXPECT_TRUE(t.finished);
  EXPECT_EQ(t.echo, "12\n");
  EXPECT_EQ(history.size(), 0u);
}

// A paste types its characters, but no line end in it ends the line: only
// the operator's own Enter does.
TEST(LineEditor, APasteIsTypedWithoutItsLineEnds) {
  struct Case {
    const char* name;
    std::string pasted;
    std::size_t maxLength;
    std::string line;
  } cases[] = {
      {"line ends dropped", "0 MHz\r\n2\n", 255, "10 MHz2"},
      {"up to the limit", "23456", 4, "1234"},
      {"tabs kept, controls and non-ASCII dropped", "\t\x01\xc3\xa9\x03\x1b" "2\x7f\b", 255, "1\t2"},
      {"an empty paste", "", 255, "1"},
  };
  // Each paste follows a typed "1", so the expected lines start with it: with a limit of 4, "1"
  // plus the pasted "23456" gives "1234". The bytes 3, 8, 27 and 127 inside a paste are dropped
  // and do not act as Ctrl-C, Backspace or Esc.
  for (const Case& c : cases) {
    LineHistory history;
    RecordingEcho echo;
    LineEditor editor(c.maxLength, history, echo);
    EXPECT_FALSE(editor.press("1"));
    EXPECT_FALSE(editor.press(pasteKey(c.pasted))) << c.name;
    EXPECT_FALSE(editor.abandoned()) << c.name;
    EXPECT_EQ(editor.text(), c.line) << c.name;
    // The expected echo is the line itself with tabs as blanks; an erase sequence in it would mean
    // that a pasted control byte had acted as a key.
    std::string shown = c.line;
    for (char& ch : shown) {
      if (ch == '\t') ch = ' ';
    }
    EXPECT_EQ(echo.screen, shown) << c.name;
    EXPECT_TRUE(editor.press("\r")) << c.name;
  }
}

TEST(LineEditor, HoldsAt255Characters) {
  LineHistory history;
  // Of the 300 digits the last 45 are ignored without echo. Enter is not subject to the limit and
  // still ends the full line.
  const Typed t = type(std::string(300, '7') + "\r", history);
  EXPECT_EQ(t.line, std::string(255, '7'));
  EXPECT_EQ(t.echo, std::string(255, '7') + "\n");
}

TEST(LineEditor, UpAndDownWalkTheHistory) {
  LineHistory history;
  type("one\r", history);
  type("two\r", history);
  type("\r", history);  // empty lines are not remembered
  // The steps below count on exactly two entries, "two" as the newest and "one" behind it, so the
  // test stops here otherwise.
  ASSERT_EQ(history.size(), 2u);

  struct Step {
    std::string key;
    std::string line;
    std::string echo;
  };
  // Both remembered lines have three characters, so replacing either one erases three cells.
  const std::string erase3 = "\b \b\b \b\b \b";
  const std::vector<Step> steps = {
      {kUp, "two", "two"},
      {kUp, "one", erase3 + "one"},
      {kUp, "one", ""},  // nothing older
      {kDown, "two", erase3 + "two"},
      {kDown, "", erase3},  // past the newest: the empty line
      {kDown, "", ""},
  };
  RecordingEcho echo;
  LineEditor editor(255, history, echo);
  // One editor serves all the steps, since how far back Up has gone carries over from key to key.
  // Clearing the screen first leaves just the echo of the current key; an empty one shows that a
  // key at either end of the history does not redraw the line.
  for (const Step& s : steps) {
    echo.screen.clear();
    EXPECT_FALSE(editor.press(s.key));
    EXPECT_EQ(editor.text(), s.line);
    EXPECT_EQ(echo.screen, s.echo);
  }
}

TEST(LineEditor, RecalledLineIsEditedLikeTypedText) {
  LineHistory history;
  type("1 2 +\r", history);
  // Up erases the typed "x" and shows "1 2 +", Backspace takes off the "+", and "-" replaces it.
  // The editor works on its own copy, so the recalled entry stays as it was and the new line is
  // added in front of it.
  const Typed t = type("x~U\b-\r", history);
  EXPECT_EQ(t.line, "1 2 -");
  EXPECT_EQ(t.echo, "x\b \b1 2 +\b \b-\n");
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history.entry(0), "1 2 -");
  EXPECT_EQ(history.entry(1), "1 2 +");
}

TEST(LineEditor, RecallIsCutToTheLimit) {
  LineHistory history;
  type("123456\r", history);
  // The six remembered characters are cut to four, which fills the line, so the "7" has no room.
  const Typed t = type("~U7\r", history, 4);
  EXPECT_EQ(t.line, "1234");
  EXPECT_EQ(t.echo, "1234\n");
}

TEST(LineHistory, KeepsTheNewest32WithoutRepeats) {
  LineHistory history;
  // Adding 0 to 39 pushes out the eight oldest, 0 to 7, which leaves 39 at the front and 8 at
  // index 31.
  for (int i = 0; i < 40; ++i) history.add(std::to_string(i));
  ASSERT_EQ(history.size(), LineHistory::kCapacity);
  EXPECT_EQ(history.entry(0), "39");
  EXPECT_EQ(history.entry(31), "8");

  history.add("39");
  history.add("");
  EXPECT_EQ(history.size(), LineHistory::kCapacity);
  history.add("38");  // only a repeat of the newest is dropped
  EXPECT_EQ(history.entry(0), "38");
  EXPECT_EQ(history.entry(1), "39");
}

TEST(LineEditor, FinishEndsTheLineWithoutEnter) {
  LineHistory history;
  RecordingEcho echo;
  LineEditor editor(255, history, echo);
  editor.press("4");
  editor.press("2");
  // Called directly, as readEditedLine does when the keys run out.
  editor.finish();
  EXPECT_EQ(echo.screen, "42\n");
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history.entry(0), "42");
}

/// Keys from a script; nullopt once it is used up, as at the end of input.
struct ScriptKeys : KeySource {
  std::vector<std::string> script;
  // Index of the next key, and so also the number of keys taken; the call that returns nullopt
  // does not advance it.
  std::size_t next = 0;
  std::optional<std::string> nextKey() override {
    if (next == script.size()) return std::nullopt;
    return script[next++];
  }
};

TEST(ReadEditedLine, StopsAtEnterAndFinishesALineTheInputCutOff) {
  struct Case {
    const char* script;
    TypedLine line;
    const char* echo;
    // Shows that reading stops at the ending key: of the five keys in "12\r34" three are taken,
    // and two stay in the source.
    std::size_t keysTaken;
  } cases[] = {
      {"", TypedLine::endOfInput(), "", 0},
      {"12\r34", TypedLine::entered("12"), "12\n", 3},   // the keys after Enter stay for the next read
      {"12\b3", TypedLine::entered("13"), "12\b \b3\n", 4},  // cut off: finished as Enter would
      {"~H", TypedLine::entered(""), "\n", 1},          // an ignored key still starts the line
      {"12\x03" "34\r", TypedLine::abandoned(), "12\n", 3},  // the keys after Ctrl-C stay too
  };
  for (const Case& c : cases) {
    LineHistory history;
    RecordingEcho echo;
    ScriptKeys source;
    source.script = keys(c.script);
    EXPECT_EQ(readEditedLine(source, 255, history, echo), c.line) << c.script;
    EXPECT_EQ(echo.screen, c.echo) << c.script;
    EXPECT_EQ(source.next, c.keysTaken) << c.script;
    // Only a non-empty entered line is recorded, so the ignored Home key, which ends as an empty
    // entered line, leaves the history empty.
    EXPECT_EQ(history.size(), c.line.end == TypedLine::End::Enter && !c.line.text.empty() ? 1u : 0u)
        << c.script;
  }
}

}  // namespace
}  // namespace platform
