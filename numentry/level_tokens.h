#pragma once
// A level's text split into its tokens once, when the level is entered, with
// every token already looked up in the dictionary or read as a number. The
// token loop then reads a token without scanning for blanks, looking up its
// name or parsing it again, which matters in loops that re-read the same text
// thousands of times.
//
// The cache never changes what the loop sees: it answers only for scan
// positions at a token boundary. Where a scan position lies inside a token
// (a forward skip matched "THEN" inside 'XTHENX'), the caller scans the text
// itself, exactly as without the cache.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace numentry {

struct Word;

/// One token of a level's text.
struct LevelToken {
  int start = 0;              ///< offset of its first character in the level's text
  int length = 0;             ///< at least 1; ends before a blank or at the text's end
  const Word* word = nullptr; ///< findWord of the token; nullptr: a number
  double value = 0;           ///< NumberValue of the token when `word` is nullptr
};

class LevelTokens {
 public:
  /// next() when the character at the scan position continues a token that
  /// began before it.
  static constexpr int kInsideToken = -1;

  /// Splits `text` at blanks (only code 32) and looks every token up.
  void assign(std::string_view text);

  /// For a scan that has consumed the first `offset` characters of the text:
  /// the index of the token it reads next (blanks skipped), size() when only
  /// blanks remain or `offset` is past the end, or kInsideToken when the
  /// character at `offset` continues a token, or `offset` is negative.
  int next(int offset) const {
    if (offset < 0) return kInsideToken;
    if (offset > length_) return count_;
    return next_[static_cast<std::size_t>(offset)];
  }

  int size() const { return count_; }
  const LevelToken& operator[](int index) const { return tokens_[static_cast<std::size_t>(index)]; }

 private:
  std::vector<LevelToken> tokens_;
  std::vector<int> next_;  ///< by offset 0..length_
  int count_ = 0;          ///< tokens_.size(), kept for the token loop
  int length_ = 0;         ///< the text's length
};

/// The split texts of the built-in definitions, each made the first time
/// its definition runs and kept for the run of the program. References stay
/// valid while the cache lives.
class DefinitionTokens {
 public:
  const LevelTokens& of(std::string_view text);

 private:
  struct Entry {
    std::string text;
    LevelTokens tokens;
  };
  std::deque<Entry> entries_;  ///< a handful: one per definition that ran
};

}  // namespace numentry
