// The split level text: where each scan position leads, and that the token
// loop reads exactly what a character-by-character scan reads, also where a
// forward skip leaves the scan inside a token.

#include "numentry/level_tokens.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "numentry/entry_test_support.h"
#include "numentry/entry_words.h"

namespace numentry {
namespace {

constexpr int kInside = LevelTokens::kInsideToken;

TEST(LevelTokens, EveryScanPositionLeadsToTheTokenAScanWouldRead) {
  // Offsets:            0123456789012
  const std::string text = "  AB C  DUP 7";
  LevelTokens tokens;
  tokens.assign(text);
  ASSERT_EQ(tokens.size(), 4);
  // Blanks lead on to the next token, a token's first character to itself,
  // its other characters nowhere; from the last token on only the end remains.
  const std::vector<int> expected = {0, 0, 0, kInside, 1, 1, 2, 2, 2, kInside, kInside, 3, 3, 4};
  for (int offset = 0; offset <= static_cast<int>(text.size()); ++offset)
    EXPECT_EQ(tokens.next(offset), expected[static_cast<std::size_t>(offset)]) << "offset " << offset;
  EXPECT_EQ(tokens.next(-1), kInside) << "before the text: left to the scan";
  EXPECT_EQ(tokens.next(static_cast<int>(text.size()) + 1), 4) << "one past the end";

  EXPECT_EQ(tokens[0].start, 2);
  EXPECT_EQ(tokens[0].length, 2);
  EXPECT_EQ(tokens[2].word, findWord("DUP"));
  EXPECT_EQ(tokens[0].word, nullptr);
  EXPECT_EQ(tokens[3].word, nullptr);
  EXPECT_EQ(tokens[3].value, 7);
}

TEST(LevelTokens, OnlyTheBlankSeparatesAndEmptyTextsHaveNoTokens) {
  LevelTokens tokens;
  tokens.assign("1\t2");
  ASSERT_EQ(tokens.size(), 1);
  EXPECT_EQ(tokens[0].length, 3);
  EXPECT_EQ(tokens[0].value, 1);

  for (const char* text : {"", "   "}) {
    tokens.assign(text);
    EXPECT_EQ(tokens.size(), 0) << "'" << text << "'";
    EXPECT_EQ(tokens.next(0), 0) << "'" << text << "'";
  }
}

TEST(DefinitionTokens, SplitsEachTextOnceAndKeepsIt) {
  DefinitionTokens cache;
  const LevelTokens& square = cache.of("DUP *");
  const LevelTokens& cube = cache.of("DUP SQUARE *");
  EXPECT_EQ(&cache.of("DUP *"), &square);
  EXPECT_EQ(&cache.of("DUP SQUARE *"), &cube);
  ASSERT_EQ(square.size(), 2);
  EXPECT_EQ(square[1].word, findWord("*"));
  EXPECT_EQ(cube.size(), 3);
}

struct SkipCase {
  std::string line;
  std::string stack;  // S(2..SP), start value 0
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << "'" << c.line << "'"; }

class SkipIntoAToken : public ::testing::TestWithParam<SkipCase> {};

// The forward skip consumes the character after a match inside a token; the
// rest of that token is then read as a token of its own.
TEST_P(SkipIntoAToken, ReadsTheRestOfTheTokenAsAToken) {
  const SkipCase& c = GetParam();
  EntryDriver d;
  ASSERT_EQ(d.enter(0, c.line), EntryEnd::Done);
  EXPECT_EQ(d.stackText(), c.stack);
  EXPECT_EQ(d.console.transcript(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SkipIntoAToken,
    ::testing::Values(SkipCase{"1 IF 9 XTHENXY 4", " 0 0 4"},         // "Y": a number, 0
                      SkipCase{"5 1 IF XTHENXDUP", " 0 5 5"},         // "DUP": a word
                      SkipCase{"0 IF 1 ELSE 2 XTHENX2 SQUARE", " 0 1 4"},
                      SkipCase{"1 IF 7 ELSE8 THENX 2", " 0 0 2"},     // after "8": a blank
                      SkipCase{"3 1 IF XTHENXSQUARE 1 +", " 0 10"}));  // a definition

}  // namespace
}  // namespace numentry
