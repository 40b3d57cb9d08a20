// Comparisons and control flow. Nothing is compiled: branches move the
// current level's scan position W(IP) within I$. Positions saved on R are the
// W(IP) values their "BEGIN" or "DO" found.

#include <cstring>

#include "numentry/entry_words.h"

namespace numentry {
namespace {

template <class Relation>
Step compare(EntryState& st, Relation holds) {
  --st.SP;
  st.S[st.SP] = holds(st.S[st.SP], st.S[st.SP + 1]) ? 1.0 : 0.0;
  return Step::Next;
}

// A plain text search for "ELSE" or "THEN" from W(IP) to the level's end: it
// matches inside longer tokens and ignores nesting. The character after the
// match counts as consumed.
Step forwardSkip(EntryState& st) {
  const char* text = st.I.data();  // position p is text[p - 1]
  const int last = st.W0[st.IP] - 3;
  for (int p = st.W[st.IP] < 1 ? 1 : st.W[st.IP]; p <= last; ++p) {
    const char* at = text + (p - 1);
    if (std::memcmp(at, "ELSE", 4) == 0 || std::memcmp(at, "THEN", 4) == 0) {
      st.W[st.IP] = p + 4;
      return Step::Next;
    }
  }
  return fail(st, message::kIf);
}

// True when R slot `slot` was saved by `kind` at the current level and holds
// a position of that level, so jumping back to it keeps W(IP) in the level.
bool ownFrame(const EntryState& st, int slot, RSlot kind) {
  if (slot < 1 || st.RKind[slot] != kind || st.RLevel[slot] != st.IP) return false;
  const double position = st.R[slot];
  const int before = st.W0[st.IP - 1];  // just before the level's first character
  return position >= before && position <= st.W0[st.IP] + 1;
}

// "=" is inverted: 0 when equal, 1 when different.
Step wordEqual(EntryState& st, const Word&) {
  return compare(st, [](double a, double b) { return a != b; });
}

Step wordGreater(EntryState& st, const Word&) {
  return compare(st, [](double a, double b) { return a > b; });
}

Step wordLess(EntryState& st, const Word&) {
  return compare(st, [](double a, double b) { return a < b; });
}

// Runs the following words when the flag is 0, skips them otherwise.
Step wordIf(EntryState& st, const Word&) {
  --st.SP;
  if (st.S[st.SP + 1] == 0) return Step::Next;
  return forwardSkip(st);
}

Step wordElse(EntryState& st, const Word&) { return forwardSkip(st); }

Step wordThen(EntryState&, const Word&) { return Step::Next; }

Step wordBegin(EntryState& st, const Word&) {
  return pushReturn(st, st.W[st.IP], RSlot::BeginPos);
}

// Leaves the loop when the flag is 0, repeats it otherwise.
Step wordUntil(EntryState& st, const Word&) {
  if (!ownFrame(st, st.RP, RSlot::BeginPos)) return fail(st, message::kUntil);
  --st.SP;
  if (st.S[st.SP + 1] == 0) {
    --st.RP;
  } else {
    st.W[st.IP] = static_cast<int>(st.R[st.RP]);
  }
  return Step::Next;
}

Step wordDo(EntryState& st, const Word&) {
  if (st.RP + 3 > EntryState::kTopReturnSlot) return fail(st, message::kStackFull);
  const double limit = st.S[st.SP - 1];
  const double index = st.S[st.SP];
  // Room for all three was checked above, so none of these can fail.
  pushReturn(st, st.W[st.IP], RSlot::DoPos);
  pushReturn(st, limit, RSlot::DoLimit);
  pushReturn(st, index, RSlot::DoIndex);
  st.SP -= 2;
  return Step::Next;
}

// The body runs at least once; the loop ends when limit <= the new index.
Step wordLoop(EntryState& st, const Word&) {
  if (st.RP < 3 || st.RKind[st.RP] != RSlot::DoIndex || st.RKind[st.RP - 1] != RSlot::DoLimit ||
      !ownFrame(st, st.RP - 2, RSlot::DoPos)) {
    return fail(st, message::kLoop);
  }
  st.R[st.RP] += 1;
  if (st.R[st.RP - 1] <= st.R[st.RP]) {
    st.RP -= 3;
  } else {
    st.W[st.IP] = static_cast<int>(st.R[st.RP - 2]);
  }
  return Step::Next;
}

constexpr Word kControlWords[] = {
    {"=", wordEqual, 2},
    {">", wordGreater, 2},
    {"<", wordLess, 2},
    {"IF", wordIf, 1},
    {"ELSE", wordElse, 0},
    {"THEN", wordThen, 0},
    {"BEGIN", wordBegin, 0},
    {"UNTIL", wordUntil, 1},
    {"DO", wordDo, 2},
    {"LOOP", wordLoop, 0},
};

}  // namespace

std::span<const Word> controlWords() { return kControlWords; }

}  // namespace numentry
