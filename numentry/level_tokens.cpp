/*
 * Turns a text into a token list and a table from scan offset to token index, so a later read
 * costs one array access. The list is built front to back, then the table back to front from the
 * token starts. Definition texts take the same path, but their results are kept and found again by
 * content.
 */
#include "numentry/level_tokens.h"

#include "numentry/number_text.h"
#include "numentry/word_index.h"

namespace numentry {

void LevelTokens::assign(std::string_view text) {
  tokens_.clear();
  const int length = static_cast<int>(text.size());
  for (int i = 0; i < length;) {
    if (text[static_cast<std::size_t>(i)] == ' ') {
      ++i;
      continue;
    }
    LevelToken token;
    token.start = i;
    while (i < length && text[static_cast<std::size_t>(i)] != ' ') ++i;
    token.length = i - token.start;
    const std::string_view name = text.substr(static_cast<std::size_t>(token.start),
                                              static_cast<std::size_t>(token.length));
    token.word = findWord(name);
    if (token.word == nullptr) token.value = NumberValue(name);
    tokens_.push_back(token);
  }
  count_ = static_cast<int>(tokens_.size());
  length_ = length;

  // From the end backwards: a blank reads what the position after it reads;
  // a token's first character reads that token; any other character lies
  // inside a token.
  next_.assign(static_cast<std::size_t>(length) + 1, kInsideToken);
  // The extra slot past the last character holds the end index, which trailing blanks then copy.
  // For "AB C" the table becomes 0, inside, 1, 1, 2.
  next_[static_cast<std::size_t>(length)] = size();
  int token = size();
  for (int offset = length - 1; offset >= 0; --offset) {
    const auto at = static_cast<std::size_t>(offset);
    if (text[at] == ' ') {
      next_[at] = next_[at + 1];
    } else if (token > 0 && tokens_[static_cast<std::size_t>(token) - 1].start == offset) {
      next_[at] = --token;
    }
  }
}

const LevelTokens& DefinitionTokens::of(std::string_view text) {
  for (const Entry& entry : entries_)
    if (entry.text == text) return entry.tokens;
  // Adding at the end of a deque moves no existing entry, so references returned earlier stay
  // usable.
  Entry& entry = entries_.emplace_back();
  entry.text = text;
  entry.tokens.assign(text);
  return entry.tokens;
}

}  // namespace numentry
