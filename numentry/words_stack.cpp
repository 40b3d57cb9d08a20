// Stack, constant and housekeeping words. None checks the depth below: the
// loop's depth check after each word reports "STACK EMPTY". Only reads below
// slot 0, pushes beyond slot 80 and reads of an empty R are refused.

#include "numentry/entry_words.h"
#include "numentry/number_text.h"

namespace numentry {
namespace {

void printLine(EntryState& st, double x) {
  st.console->print(NumberText(x, 15));
  st.console->print(" ");
  st.console->endLine();
}

Step wordShowStack(EntryState& st, const Word&) {
  for (int i = st.SP; i >= 1; --i) printLine(st, st.S[i]);
  return Step::Next;
}

Step wordPrint(EntryState& st, const Word&) {
  if (st.SP < 1) return fail(st, message::kStackEmpty);
  st.LastX = st.S[st.SP];
  st.LastXSet = true;
  printLine(st, st.LastX);
  --st.SP;
  return Step::Next;
}

Step wordDup(EntryState& st, const Word&) { return push(st, st.S[st.SP]); }

// With SP at 1 this pushes slot 0.
Step wordOver(EntryState& st, const Word&) { return push(st, st.S[st.SP - 1]); }

// Copies the third element only, not a pair.
Step word2Over(EntryState& st, const Word&) {
  if (st.SP < 2) return fail(st, message::kStackEmpty);  // would read below slot 0
  return push(st, st.S[st.SP - 2]);
}

Step wordDrop(EntryState& st, const Word&) {
  --st.SP;
  return Step::Next;
}

Step wordCls(EntryState& st, const Word&) {
  st.console->clearScreen();
  return Step::Next;
}

// With SP at 1 this exchanges slots 1 and 0.
Step wordSwap(EntryState& st, const Word&) {
  const double top = st.S[st.SP];
  st.S[st.SP] = st.S[st.SP - 1];
  st.S[st.SP - 1] = top;
  return Step::Next;
}

Step wordToR(EntryState& st, const Word&) {
  if (pushReturn(st, st.S[st.SP], RSlot::Value) == Step::Fail) return Step::Fail;
  --st.SP;
  return Step::Next;
}

Step wordFromR(EntryState& st, const Word&) {
  if (st.RP < 1) return fail(st, message::kReturnStackEmpty);
  if (push(st, st.R[st.RP]) == Step::Fail) return Step::Fail;
  --st.RP;
  return Step::Next;
}

Step wordCopyR(EntryState& st, const Word&) {
  if (st.RP < 1) return fail(st, message::kReturnStackEmpty);
  return push(st, st.R[st.RP]);
}

Step wordBye(EntryState&, const Word&) { return Step::Bye; }

Step wordConstant(EntryState& st, const Word& word) { return push(st, word.value); }

constexpr Word kStackWords[] = {
    {"S?", wordShowStack, 0},
    {".", wordPrint, 1},
    {"DUP", wordDup, 1},
    {"OVER", wordOver, 2},
    {"2OVER", word2Over, 3},
    {"DROP", wordDrop, 1},
    {"CLS", wordCls, 0},
    {"SWAP", wordSwap, 2},
    {">R", wordToR, 1},
    {"R>", wordFromR, 0},
    {"R@", wordCopyR, 0},
    {"BYE", wordBye, 0},
};

// The constants, and "STOP", the second way out.
constexpr Word kConstantWords[] = {
    {"0", wordConstant, 0, {}, 0},
    {"1", wordConstant, 0, {}, 1},
    {"2", wordConstant, 0, {}, 2},
    {"STOP", wordBye},
    {"PI", wordConstant, 0, {}, kPi},
    {"RAD", wordConstant, 0, {}, kRad},
};

}  // namespace

std::span<const Word> stackWords() { return kStackWords; }
std::span<const Word> constantWords() { return kConstantWords; }

}  // namespace numentry
