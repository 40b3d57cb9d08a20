// The dictionary: the family tables put together in dictionary order, and
// the index that finds a word by its name.
//
// Dictionary order is the order in which a token is compared with the names,
// the first equal name winning: the families in the order of `families`
// below (built-in definitions, arithmetic, stack, comparisons and control
// flow, constants, "REF"), and within a family the order of its table's
// rows. A lookup by name gives the first word of that name in this order,
// the one that comparing the token against the names one by one would find;
// as no name stands twice, the order decides nothing else.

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
