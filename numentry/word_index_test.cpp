// The name index over a word table: any name, any number of words, the
// first of two namesakes.

#include "numentry/word_index.h"

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "numentry/entry_words.h"

namespace numentry {
namespace {

Step nothing(EntryState&, const Word&) { return Step::Next; }

// A word table that owns its names.
class Table {
 public:
  void add(std::string name) {
    names_.push_back(std::move(name));
    words_.push_back({names_.back(), nothing});
  }
  void addAll(std::span<const Word> words) { words_.insert(words_.end(), words.begin(), words.end()); }
  const std::vector<Word>& words() const { return words_; }

 private:
  std::deque<std::string> names_;  // stable, for the views in words_
  std::vector<Word> words_;
};

void expectEachFoundAsItself(const WordIndex& index, const std::vector<Word>& words) {
  for (const Word& w : words) EXPECT_EQ(index.find(w.name), &w) << "'" << w.name << "'";
}

// `name` if no word of the dictionary has it, else `name` with "~" added
// until none has: the new names below stay new whatever words are added.
std::string notAWord(std::string name) {
  while (findWord(name) != nullptr) name += '~';
  return name;
}

TEST(WordIndex, TakesNewNamesOfAnyLengthBesideTheDictionary) {
  Table table;
  table.addAll(dictionary());
  std::vector<std::string> added;
  for (const char* name : {"MIN", "MAX", "SEVENLT", "EIGHTLTR", "A-NAME-LONGER-THAN-ANY-WORD", "R>>", "\t",
                           "S??", "min"})
    added.push_back(notAWord(name));
  for (const std::string& name : added) table.add(name);
  const WordIndex index(table.words());
  expectEachFoundAsItself(index, table.words());

  // Near misses: a character less or more than a name, another letter case.
  std::set<std::string> names;
  for (const Word& w : table.words()) names.emplace(w.name);
  std::vector<std::string> others = {"", "  "};
  auto addNeighbours = [&others](std::string name) {
    others.push_back(name.substr(0, name.size() - 1));
    others.push_back(name + "S");
    for (char& c : name) c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
    others.push_back(name);  // every letter's case turned
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(name[0]));
    others.push_back(name);  // "Min" beside "MIN" and "min"
  };
  for (const std::string& name : added) addNeighbours(name);
  for (const Word& w : dictionary()) addNeighbours(std::string(w.name));
  for (const std::string& other : others) {
    if (names.contains(other)) continue;  // a neighbour that is itself a name
    EXPECT_EQ(index.find(other), nullptr) << "'" << other << "'";
  }
}

TEST(WordIndex, FindsEachOfManyWords) {
  // Every name of one or two capital letters: hundreds of words that differ
  // in a character or in their length.
  Table table;
  for (char a = 'A'; a <= 'Z'; ++a) {
    table.add(std::string(1, a));
    for (char b = 'A'; b <= 'Z'; ++b) table.add(std::string{a, b});
  }
  const WordIndex index(table.words());
  expectEachFoundAsItself(index, table.words());
  for (const char* other : {"", "a", "AAA", "A ", "ZZZ", "Za", "@"})
    EXPECT_EQ(index.find(other), nullptr) << "'" << other << "'";
}

TEST(WordIndex, FindsTheFirstOfTwoWordsWithOneName) {
  Table table;
  table.add("DUP");
  table.add("SWAP");
  table.add("DUP");
  const WordIndex index(table.words());
  EXPECT_EQ(index.find("DUP"), &table.words()[0]);
  EXPECT_EQ(index.find("SWAP"), &table.words()[1]);
}

TEST(WordIndex, OfNoWordsFindsNothing) {
  const WordIndex index(std::span<const Word>{});
  for (const char* name : {"", "DUP", "+"}) EXPECT_EQ(index.find(name), nullptr) << "'" << name << "'";
}

}  // namespace
}  // namespace numentry
