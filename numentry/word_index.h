#pragma once
// Finds a word by its name: an open-addressing hash table over a word table,
// built once. It takes names of any length and any number of words, so a new
// word is one row in its family's table and nothing else.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace numentry {

struct Word;

class WordIndex {
 public:
  /// Indexes `words`, which must outlive the index. Where two words share a
  /// name, the first one is found, as a search in table order would.
  explicit WordIndex(std::span<const Word> words);

  /// The word whose name equals `name` exactly (case matters), or nullptr.
  const Word* find(std::string_view name) const;

 private:
  struct Slot {
    std::uint64_t hash = 0;     ///< of word->name: most misses end here
    const Word* word = nullptr; ///< nullptr: empty
  };

  std::vector<Slot> slots_;  ///< a power of two of them, at most half taken
  std::size_t mask_ = 0;     ///< slots_.size() - 1
};

/// The dictionary's word whose name equals `token` exactly (case matters),
/// or nullptr: the first such word in dictionary order (dictionary.cpp).
/// Declared here, below the words' state, so that the token cache can look
/// names up without reaching up to the words.
const Word* findWord(std::string_view token);

}  // namespace numentry
