#pragma once
// The words of the language. Each family's file (words_*.cpp) has its own
// table of name and handler, its handlers private to it; dictionary.cpp puts
// the tables together in dictionary order and looks names up.

#include <cstdint>
#include <span>
#include <string_view>

#include "numentry/entry_state.h"
#include "numentry/word_index.h"

namespace numentry {

struct Word;
/// A handler reads and changes the state of the entry and says how it ended.
using WordHandler = Step (*)(EntryState&, const Word&);

struct Word {
  std::string_view name;
  WordHandler run;
  /// How many values the word takes from the stack (reads below its new
  /// top): run with fewer present, it reads slot 1 or 0, which the
  /// language allows and the entry notes (EntryState::looseRead). A
  /// built-in definition takes what its words take, so 0 here.
  int takes = 0;
  /// Built-in definitions: the text they stand for.
  std::string_view text = {};
  /// Constant words: the value they push.
  double value = 0;
};

/// Every word, in dictionary order.
std::span<const Word> dictionary();
/// The family tables that make up the dictionary, in dictionary order.
std::span<const std::span<const Word>> wordFamilies();

// The family tables, each in dictionary order.
std::span<const Word> definitionWords();  // words_core.cpp: the built-in definitions
std::span<const Word> arithWords();       // words_arith.cpp
std::span<const Word> stackWords();       // words_stack.cpp
std::span<const Word> controlWords();     // words_control.cpp: comparisons, control flow
std::span<const Word> constantWords();    // words_stack.cpp: the constants and "STOP"
std::span<const Word> referenceWords();   // words_core.cpp: "REF"

/// The stored constants: each the double nearest to this decimal.
inline constexpr double kPi = 3.14159265358979;
inline constexpr double kHalfPi = 1.5707963267949;
inline constexpr double kLn10 = 2.30258509299405;
inline constexpr double kRad = 57.2957795130823;

}  // namespace numentry
