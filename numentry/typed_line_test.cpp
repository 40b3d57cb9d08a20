#include "numentry/typed_line.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace numentry {
namespace {

TEST(FirstTypedItemTest, TakesTheFirstItem) {
  struct Case {
    const char* line;
    const char* item;
  };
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

// Hands out prepared lines and records anything written.
class ScriptedConsole : public EntryConsole {
 public:
  explicit ScriptedConsole(std::deque<std::string> lines) : lines_(std::move(lines)) {}
  void print(std::string_view text) override { output.emplace_back(text); }
  void endLine() override { output.emplace_back("\n"); }
  void clearScreen() override { output.emplace_back("<clear>"); }
  std::optional<std::string> readLine() override {
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
  }
  bool breakRequested() override { return false; }

  std::vector<std::string> output;

 private:
  std::deque<std::string> lines_;
};

TEST(ReadTypedItemTest, ReadsOneLinePerCallWithoutPrompting) {
  ScriptedConsole console({"  10,20", "\"N123\" rest", ""});
  EXPECT_EQ(readTypedItem(console), "10");
  EXPECT_EQ(readTypedItem(console), "N123");
  EXPECT_EQ(readTypedItem(console), "");
  EXPECT_EQ(readTypedItem(console), std::nullopt);
  EXPECT_TRUE(console.output.empty());
}

}  // namespace
}  // namespace numentry
