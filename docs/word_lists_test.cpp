// The other lists of the number-entry words, checked against the family
// tables: the manual page's word list and the fuzzer's dictionary must hold
// exactly the dictionary's words, so that a new word cannot be left out of
// either (the guide is checked by number_entry_examples_test.cpp).

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "numentry/entry_words.h"

namespace {

std::vector<std::string> linesOf(const char* path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::set<std::string> dictionaryNames() {
  std::set<std::string> names;
  for (const numentry::Word& word : numentry::dictionary()) names.emplace(word.name);
  return names;
}

std::vector<std::string> fieldsOf(std::string_view text) {
  std::vector<std::string> fields;
  std::istringstream in{std::string(text)};
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

// A roff text as printed: "\-" is a minus, "\e" a backslash, "\&" nothing.
std::string unescapedRoff(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain += text[i];
      continue;
    }
    const char next = text[++i];
    if (next == '-') plain += '-';
    else if (next == 'e') plain += '\\';
    else if (next != '&') plain += std::string{'\\', next};
  }
  return plain;
}

// The bold words of the manual's list: from "The words, by family:" to the
// next paragraph, the arguments of .B and the bold ones of .BR and .RB.
std::set<std::string> manualWords(const std::vector<std::string>& page) {
  std::set<std::string> words;
  bool inList = false;
  for (const std::string& line : page) {
    if (line == "The words, by family:") {
      inList = true;
      continue;
    }
    if (!inList) continue;
    if (line == ".PP" || line.starts_with(".SH")) break;
    std::size_t firstBold = 0;  // of the macro's arguments, the first that is bold
    std::size_t step = 1;       // and every how many
    if (line.starts_with(".B ")) {
    } else if (line.starts_with(".BR ")) {
      step = 2;
    } else if (line.starts_with(".RB ")) {
      firstBold = 1;
      step = 2;
    } else {
      continue;
    }
    const std::vector<std::string> fields = fieldsOf(line.substr(line.find(' ') + 1));
    for (std::size_t i = firstBold; i < fields.size(); i += step) words.insert(unescapedRoff(fields[i]));
  }
  EXPECT_TRUE(inList) << "the manual has no line \"The words, by family:\"";
  return words;
}

// A libFuzzer dictionary entry's bytes: "\\", "\"" and "\xHH" escapes.
std::string unescapedEntry(std::string_view quoted) {
  std::string bytes;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] != '\\' || i + 1 == quoted.size()) {
      bytes += quoted[i];
    } else if (quoted[i + 1] == 'x' && i + 3 < quoted.size()) {
      bytes += static_cast<char>(std::stoi(std::string(quoted.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      bytes += quoted[++i];
    }
  }
  return bytes;
}

// The dictionary's words are its entries that end in the blank after a
// token; the number forms and line items have none.
std::set<std::string> fuzzWords(const std::vector<std::string>& dict) {
  std::set<std::string> words;
  for (const std::string& line : dict) {
    const std::size_t open = line.find('"');
    const std::size_t close = line.rfind('"');
    if (line.starts_with('#') || open == std::string::npos || close <= open) continue;
    const std::string entry = unescapedEntry(std::string_view(line).substr(open + 1, close - open - 1));
    if (entry.size() > 1 && entry.back() == ' ') words.insert(entry.substr(0, entry.size() - 1));
  }
  return words;
}

// Names the words the list lacks and the names in it that are no words.
::testing::AssertionResult sameWords(const std::set<std::string>& listed, std::string_view where) {
  const std::set<std::string> words = dictionaryNames();
  std::string missing, extra;
  for (const std::string& word : words) {
    if (!listed.contains(word)) missing += " " + word;
  }
  for (const std::string& name : listed) {
    if (!words.contains(name)) extra += " " + name;
  }
  if (missing.empty() && extra.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << where << ": words missing:" << missing
                                       << "; names that are no words:" << extra;
}

TEST(WordLists, ManualPageNamesExactlyTheDictionary) {
  EXPECT_TRUE(sameWords(manualWords(linesOf(FE5680A_MANUAL)),
                        std::string("the word list under NUMBER ENTRY in ") + FE5680A_MANUAL));
}

TEST(WordLists, FuzzDictionaryHoldsExactlyTheDictionary) {
  EXPECT_TRUE(sameWords(fuzzWords(linesOf(FE5680A_FUZZ_DICTIONARY)),
                        std::string("the entries ending in a blank in ") + FE5680A_FUZZ_DICTIONARY));
}

// The readers above, on lists that are wrong in the ways that matter.
TEST(WordLists, ReadersSeeEveryWordAndOnlyWords) {
  const std::vector<std::string> page = {
      ".SH NUMBER ENTRY", "DUP", "The words, by family:", ".TP", "Arithmetic",
      ".B + \\- * / ^",   ".TP", "Constants",           ".B 0 1",
      "and",              ".BR REF ,", "(note that",    ".RB ( IF )",
      ".PP",              ".B OUTSIDE"};
  EXPECT_EQ(manualWords(page),
            (std::set<std::string>{"+", "-", "*", "/", "^", "0", "1", "REF", "IF"}));
  const std::vector<std::string> dict = {"# \"NOT \"", "\"DUP \"", "\"\\x0a\"", "\" \"",
                                         "\"&H\"",      "\"R> \"",  "\"\\\" \"", "\"1E308\""};
  EXPECT_EQ(fuzzWords(dict), (std::set<std::string>{"DUP", "R>", "\""}));
}

}  // namespace
