// The dictionary: the family tables put together in dictionary order, and
// the index that finds a word by its name.
// A lookup by name gives the first word of that name in dictionary order, the
// one that comparing the token against the names in that order would find.

#include <vector>

#include "numentry/entry_words.h"
#include "numentry/word_index.h"

namespace numentry {

std::span<const std::span<const Word>> wordFamilies() {
  static const std::span<const Word> families[] = {
      definitionWords(), arithWords(),    stackWords(),
      controlWords(),    constantWords(), referenceWords(),
  };
  return families;
}

std::span<const Word> dictionary() {
  static const std::vector<Word> words = [] {
    std::vector<Word> all;
    for (const std::span<const Word> family : wordFamilies()) all.insert(all.end(), family.begin(), family.end());
    return all;
  }();
  return words;
}

const Word* findWord(std::string_view token) {
  static const WordIndex index(dictionary());
  return index.find(token);
}

}  // namespace numentry
