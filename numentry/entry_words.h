#pragma once
// The dictionary: every word of the language as {name, handler}, defined once
// in one table (dictionary.cpp), and the handlers of the word families.

#include <span>
#include <string_view>

#include "numentry/entry_state.h"

namespace numentry {

struct Word;
/// A handler reads and changes the state of the entry and says how it ended.
using WordHandler = Step (*)(EntryState&, const Word&);

struct Word {
  std::string_view name;
  WordHandler run;
  /// Built-in definitions: the text they stand for.
  std::string_view text = {};
  /// Constant words: the value they push.
  double value = 0;
};

/// All 63 words in dictionary order.
std::span<const Word> dictionary();
/// The word whose name equals `token` exactly (case matters), or nullptr.
const Word* findWord(std::string_view token);

/// The stored constants: each the double nearest to this decimal.
inline constexpr double kPi = 3.14159265358979;
inline constexpr double kHalfPi = 1.5707963267949;
inline constexpr double kLn10 = 2.30258509299405;
inline constexpr double kRad = 57.2957795130823;

// Core (number_entry.cpp).
Step wordDefinition(EntryState&, const Word&);  // runs word.text as a level
Step wordRef(EntryState&, const Word&);

// Arithmetic and math (words_arith.cpp).
Step wordAdd(EntryState&, const Word&);
Step wordSubtract(EntryState&, const Word&);
Step wordMultiply(EntryState&, const Word&);
Step wordDivide(EntryState&, const Word&);
Step wordPower(EntryState&, const Word&);
Step wordAbs(EntryState&, const Word&);
Step wordAcc(EntryState&, const Word&);
Step wordAcs(EntryState&, const Word&);
Step wordAct(EntryState&, const Word&);
Step wordAsc(EntryState&, const Word&);
Step wordAsn(EntryState&, const Word&);
Step wordAtn(EntryState&, const Word&);
Step wordCos(EntryState&, const Word&);
Step wordCot(EntryState&, const Word&);
Step wordCsc(EntryState&, const Word&);
Step wordExp(EntryState&, const Word&);
Step wordFix(EntryState&, const Word&);
Step wordInt(EntryState&, const Word&);
Step wordInv(EntryState&, const Word&);
Step wordLn(EntryState&, const Word&);
Step wordLog(EntryState&, const Word&);
Step wordLastX(EntryState&, const Word&);
Step wordSec(EntryState&, const Word&);
Step wordSgn(EntryState&, const Word&);
Step wordSin(EntryState&, const Word&);
Step wordSqr(EntryState&, const Word&);
Step wordQur(EntryState&, const Word&);
Step wordTan(EntryState&, const Word&);
Step wordRnd(EntryState&, const Word&);

// Stack, constants and housekeeping (words_stack.cpp).
Step wordShowStack(EntryState&, const Word&);
Step wordPrint(EntryState&, const Word&);
Step wordDup(EntryState&, const Word&);
Step wordOver(EntryState&, const Word&);
Step word2Over(EntryState&, const Word&);
Step wordDrop(EntryState&, const Word&);
Step wordCls(EntryState&, const Word&);
Step wordSwap(EntryState&, const Word&);
Step wordToR(EntryState&, const Word&);
Step wordFromR(EntryState&, const Word&);
Step wordCopyR(EntryState&, const Word&);
Step wordBye(EntryState&, const Word&);
Step wordConstant(EntryState&, const Word&);  // pushes word.value

// Comparisons and control flow (words_control.cpp).
Step wordEqual(EntryState&, const Word&);
Step wordGreater(EntryState&, const Word&);
Step wordLess(EntryState&, const Word&);
Step wordIf(EntryState&, const Word&);
Step wordElse(EntryState&, const Word&);
Step wordThen(EntryState&, const Word&);
Step wordBegin(EntryState&, const Word&);
Step wordUntil(EntryState&, const Word&);
Step wordDo(EntryState&, const Word&);
Step wordLoop(EntryState&, const Word&);

}  // namespace numentry
