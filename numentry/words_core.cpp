// The built-in definitions, which run a fixed text of other words as a level
// of their own, and "REF".

#include <cmath>

#include "numentry/entry_words.h"

namespace numentry {
namespace {

Step wordDefinition(EntryState& st, const Word& word) { return enterDefinition(st, word.text); }

// A status reply can read as an infinite reference ("1E999"); S holds only
// finite values, so such a reference is refused as an oversized number is.
Step wordRef(EntryState& st, const Word&) {
  if (!std::isfinite(st.ReferenceFrequency)) return fail(st, message::kOverflow);
  return push(st, st.ReferenceFrequency);
}

constexpr Word kDefinitionWords[] = {
    {"SQUARE", wordDefinition, 0, "DUP *"},
    {"CUBE", wordDefinition, 0, "DUP SQUARE *"},
    {"TEST", wordDefinition, 0, "DO PI 10 / R@ * SIN . LOOP"},
    {"R>D", wordDefinition, 0, "RAD *"},
    {"D>R", wordDefinition, 0, "RAD /"},
};

constexpr Word kReferenceWords[] = {
    {"REF", wordRef},
};

}  // namespace

std::span<const Word> definitionWords() { return kDefinitionWords; }
std::span<const Word> referenceWords() { return kReferenceWords; }

}  // namespace numentry
