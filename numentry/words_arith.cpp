// Arithmetic and math words. Intermediate results are 80-bit extended
// (long double on x86-64) and rounded to double only when stored in S.
// Domain errors are tested before computing, so no word depends on the
// floating-point exception flags; whatever reaches S is finite.

#include <cmath>
#include <cstdint>

#include "numentry/entry_words.h"

namespace numentry {
namespace {

using Ext = long double;

constexpr Ext kExtPi = kPi;
constexpr Ext kExtHalfPi = kHalfPi;
constexpr Ext kExtLn10 = kLn10;

// Rounds r to double into S[slot]; a value beyond the double range is an
// overflow, and a NaN (not expected after the checks) an invalid argument.
Step store(EntryState& st, int slot, Ext r) {
  const double d = static_cast<double>(r);
  if (std::isnan(d)) return fail(st, message::kInvalidArgument);
  if (std::isinf(d)) return fail(st, message::kOverflow);
  st.S[slot] = d;
  return Step::Next;
}

Ext top(const EntryState& st) { return st.S[st.SP]; }
Step setTop(EntryState& st, Ext r) { return store(st, st.SP, r); }

// Two-operand form: x is the former second element, y the former top; the
// result lands where x was (slot 0 when SP was 1).
template <class Op>
Step binary(EntryState& st, Op op) {
  --st.SP;
  const Ext x = st.S[st.SP];
  const Ext y = st.S[st.SP + 1];
  return op(st, x, y);
}

Ext sgn(Ext x) { return x < 0 ? -1.0L : (x > 0 ? 1.0L : 0.0L); }

bool whole(Ext y) { return std::trunc(y) == y; }

// The power rules, tried in order.
Step power(EntryState& st, int slot, Ext x, Ext y) {
  if (y == 0) return store(st, slot, 1);
  if (x == 0) {
    if (y > 0) return store(st, slot, 0);
    return fail(st, message::kDivisionByZero);
  }
  const bool isWhole = whole(y);
  if (x < 0 && !isWhole) return fail(st, message::kInvalidArgument);
  const Ext magnitude = std::fabs(y);
  if (isWhole && magnitude < 65536) {
    // Square-and-multiply over the bits of |y|, most significant first; the
    // leading 1 bit is the initial x. Exact for small whole powers.
    const auto n = static_cast<std::uint32_t>(magnitude);
    int bit = 31;
    while (((n >> bit) & 1u) == 0) --bit;
    Ext acc = x;
    for (--bit; bit >= 0; --bit) {
      acc *= acc;
      if ((n >> bit) & 1u) acc *= x;
    }
    return store(st, slot, y < 0 ? 1 / acc : acc);
  }
  constexpr Ext kTwo64 = 18446744073709551616.0L;
  if (isWhole && magnitude < kTwo64) {
    const Ext r = std::exp(y * std::log(std::fabs(x)));
    const bool odd = std::fmod(magnitude, 2.0L) != 0;
    return store(st, slot, (x < 0 && odd) ? -r : r);
  }
  // Not whole with x > 0, or whole beyond 2^64: e^(y ln x), and ln of a
  // negative x has no value.
  if (x < 0) return fail(st, message::kInvalidArgument);
  return store(st, slot, std::exp(y * std::log(x)));
}

// 1 / d, where d == 0 is a division by zero.
Step reciprocal(EntryState& st, Ext d) {
  if (d == 0) return fail(st, message::kDivisionByZero);
  return setTop(st, 1 / d);
}

// x / sqrt(1 - x^2), the argument of the arc sine's arctangent.
Step arcSineRatio(EntryState& st, Ext x, Ext& ratio) {
  const Ext t = 1 - x * x;
  if (t < 0) return fail(st, message::kInvalidArgument);
  if (t == 0) return fail(st, message::kDivisionByZero);
  ratio = x / std::sqrt(t);
  return Step::Next;
}

// π × sgn(sgn(x) − 1): 0 for x > 0, −π otherwise.
Ext secantBranch(Ext x) { return kExtPi * sgn(sgn(x) - 1); }

Step wordAdd(EntryState& st, const Word&) {
  return binary(st, [](EntryState& s, Ext x, Ext y) { return store(s, s.SP, x + y); });
}

Step wordSubtract(EntryState& st, const Word&) {
  return binary(st, [](EntryState& s, Ext x, Ext y) { return store(s, s.SP, x - y); });
}

Step wordMultiply(EntryState& st, const Word&) {
  return binary(st, [](EntryState& s, Ext x, Ext y) { return store(s, s.SP, x * y); });
}

Step wordDivide(EntryState& st, const Word&) {
  return binary(st, [](EntryState& s, Ext x, Ext y) {
    if (y == 0) return fail(s, message::kDivisionByZero);
    return store(s, s.SP, x / y);
  });
}

Step wordPower(EntryState& st, const Word&) {
  return binary(st, [](EntryState& s, Ext x, Ext y) { return power(s, s.SP, x, y); });
}

Step wordAbs(EntryState& st, const Word&) { return setTop(st, std::fabs(top(st))); }

Step wordSgn(EntryState& st, const Word&) { return setTop(st, sgn(top(st))); }

Step wordInt(EntryState& st, const Word&) { return setTop(st, std::floor(top(st))); }

Step wordFix(EntryState& st, const Word&) { return setTop(st, std::trunc(top(st))); }

Step wordInv(EntryState& st, const Word&) { return reciprocal(st, top(st)); }

Step wordSqr(EntryState& st, const Word&) {
  const Ext x = top(st);
  if (x < 0) return fail(st, message::kInvalidArgument);
  return setTop(st, std::sqrt(x));
}

Step wordQur(EntryState& st, const Word&) { return power(st, st.SP, top(st), 1.0L / 3.0L); }

Step wordExp(EntryState& st, const Word&) { return setTop(st, std::exp(top(st))); }

Step wordLn(EntryState& st, const Word&) {
  const Ext x = top(st);
  if (x <= 0) return fail(st, message::kInvalidArgument);
  return setTop(st, std::log(x));
}

Step wordLog(EntryState& st, const Word&) {
  const Ext x = top(st);
  if (x <= 0) return fail(st, message::kInvalidArgument);
  return setTop(st, std::log(x) / kExtLn10);
}

Step wordSin(EntryState& st, const Word&) { return setTop(st, std::sin(top(st))); }

Step wordCos(EntryState& st, const Word&) { return setTop(st, std::cos(top(st))); }

Step wordTan(EntryState& st, const Word&) { return setTop(st, std::tan(top(st))); }

Step wordSec(EntryState& st, const Word&) { return reciprocal(st, std::cos(top(st))); }

Step wordCsc(EntryState& st, const Word&) { return reciprocal(st, std::sin(top(st))); }

Step wordCot(EntryState& st, const Word&) { return reciprocal(st, std::tan(top(st))); }

Step wordAtn(EntryState& st, const Word&) { return setTop(st, std::atan(top(st))); }

Step wordAsn(EntryState& st, const Word&) {
  Ext ratio = 0;
  if (arcSineRatio(st, top(st), ratio) == Step::Fail) return Step::Fail;
  return setTop(st, std::atan(ratio));
}

Step wordAcs(EntryState& st, const Word&) {
  Ext ratio = 0;
  if (arcSineRatio(st, top(st), ratio) == Step::Fail) return Step::Fail;
  return setTop(st, kExtHalfPi - std::atan(ratio));
}

Step wordAct(EntryState& st, const Word&) { return setTop(st, kExtHalfPi - std::atan(top(st))); }

Step wordAsc(EntryState& st, const Word&) {
  const Ext x = top(st);
  const Ext t = x * x - 1;
  if (t < 0) return fail(st, message::kInvalidArgument);
  return setTop(st, std::atan(std::sqrt(t)) + secantBranch(x));
}

Step wordAcc(EntryState& st, const Word&) {
  const Ext x = top(st);
  const Ext t = x * x - 1;
  if (t < 0) return fail(st, message::kInvalidArgument);
  if (t == 0) return fail(st, message::kDivisionByZero);
  return setTop(st, std::atan(1 / std::sqrt(t)) + secantBranch(x));
}

Step wordRnd(EntryState& st, const Word&) {
  st.RandomSeed = st.RandomSeed * 134775813u + 1u;  // modulo 2^32 by wrap-around
  st.S[st.SP] = static_cast<double>(st.RandomSeed >> 1) / 2147483648.0;
  return Step::Next;
}

Step wordLastX(EntryState& st, const Word&) {
  if (!st.LastXSet) noteLooseRead(st, LooseRead::Kind::LastXUnset);
  return push(st, st.LastX);
}

constexpr Word kArithWords[] = {
    {"+", wordAdd, 2},
    {"-", wordSubtract, 2},
    {"*", wordMultiply, 2},
    {"/", wordDivide, 2},
    {"^", wordPower, 2},
    {"ABS", wordAbs, 1},
    {"ACC", wordAcc, 1},
    {"ACS", wordAcs, 1},
    {"ACT", wordAct, 1},
    {"ASC", wordAsc, 1},
    {"ASN", wordAsn, 1},
    {"ATN", wordAtn, 1},
    {"COS", wordCos, 1},
    {"COT", wordCot, 1},
    {"CSC", wordCsc, 1},
    {"EXP", wordExp, 1},
    {"FIX", wordFix, 1},
    {"INT", wordInt, 1},
    {"INV", wordInv, 1},
    {"LN", wordLn, 1},
    {"LOG", wordLog, 1},
    {"LX", wordLastX, 0},
    {"SEC", wordSec, 1},
    {"SGN", wordSgn, 1},
    {"SIN", wordSin, 1},
    {"SQR", wordSqr, 1},
    {"QUR", wordQur, 1},
    {"TAN", wordTan, 1},
    {"RND", wordRnd, 1},
};

}  // namespace

std::span<const Word> arithWords() { return kArithWords; }

}  // namespace numentry
