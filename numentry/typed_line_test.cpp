/*
 * Checks the item rule with tables of lines, first for the item alone and then with the ignored
 * rest, and last runs the reader against a fake console loaded with three lines.
 */
#include "numentry/typed_line.h"

#include <gtest/gtest.h>

#include <string>

#include "numentry/fake_entry_console.h"

namespace numentry {
namespace {

TEST(FirstTypedItemTest, TakesTheFirstItem) {
  struct Case {
    const char* line;
    const char* item;
  };
  // Empty items arise in different ways: a blank line has nothing left to cut, a lone quote leaves
  // nothing after it, and ",5" ends at its first character.
  const Case cases[] = {
      {"1,2", "1"},
      {"\"5 6\" +", "5 6"},
      {"\"5 6\",7", "5 6"},
      {"\"1,2\"", "1,2"},  // a comma inside quotes belongs to the item
      {"\"unterminated 1,2", "unterminated 1,2"},
      {"\"", ""},
      {"\"\"x", ""},
      {"    ", ""},
      {"", ""},
      {" \t 42 DUP +", "42 DUP +"},  // trailing text and blanks are kept
      {"\t\"tab\"", "tab"},
      {"3 4 ,", "3 4 "},
      {",5", ""},
      {"a\"b\",c", "a\"b\""},  // quotes only count at the start
      {" \n1", "\n1"},          // only blanks and tabs are dropped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firstTypedItem(c.line), c.item) << '\'' << c.line << '\'';
  }
}

TEST(SplitTypedItemTest, GivesWhatTheItemRuleDrops) {
  struct Case {
    const char* line;
    const char* item;
    const char* rest;
  };
  // A comma stays at the front of the rest, while a closing quote lands in neither part.
  const Case cases[] = {
      {"10,000,000", "10", ",000,000"},
      {"\"5 6\" +", "5 6", " +"},
      {"\"5 6\"", "5 6", ""},
      {"\"5 6", "5 6", ""},
      {" 4 +", "4 +", ""},
      {"3 4 ,", "3 4 ", ","},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const TypedItem typed = splitTypedItem(c.line);
    EXPECT_EQ(typed.item, c.item) << '\'' << c.line << '\'';
    EXPECT_EQ(typed.rest, c.rest) << '\'' << c.line << '\'';
    EXPECT_EQ(firstTypedItem(c.line), typed.item);
  }
}

TEST(ReadTypedItemTest, ReadsOneLinePerCallWithoutPrompting) {
  // The third line is empty but entered, so it must stay distinct from the end of input that the
  // fourth read meets.
  FakeEntryConsole console({"  10,20", "\"N123\" rest", ""});
  EXPECT_EQ(readTypedItem(console), EntryLine::entered("10"));
  EXPECT_EQ(readTypedItem(console), EntryLine::entered("N123"));
  EXPECT_EQ(readTypedItem(console), EntryLine::entered(""));
  EXPECT_EQ(readTypedItem(console), EntryLine::endOfInput());
  EXPECT_TRUE(console.transcript().empty());
}

}  // namespace
}  // namespace numentry
