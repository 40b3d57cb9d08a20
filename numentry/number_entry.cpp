// The entry and restart steps, the token loop over I$ and its levels, the
// built-in definitions' expansion and the number fallback.

#include "numentry/number_entry.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "numentry/entry_words.h"
#include "numentry/number_text.h"
#include "numentry/typed_line.h"

namespace numentry {
namespace {

// A break key is looked for once per this many tokens: often enough to leave
// a runaway loop at once, rare enough to cost nothing per token.
constexpr std::uint32_t kTokensPerBreakCheck = 4096;

// The current level starts right after I$'s present end.
void enterLevel(EntryState& st) {
  st.W[st.IP] = st.W1;
  st.W0[st.IP] = static_cast<int>(st.I.size());
  st.W1 = st.W0[st.IP];
}

// Back to the outer level: the finished definition's text is cut off again.
void leaveLevel(EntryState& st) {
  --st.IP;
  st.I.resize(static_cast<std::size_t>(st.W0[st.IP]));
  st.W1 = st.W0[st.IP];
}

}  // namespace

Step enterDefinition(EntryState& st, std::string_view text) {
  if (st.IP >= EntryState::kTopLevel) return fail(st, message::kStackFull);
  st.I.append(text);
  ++st.IP;
  enterLevel(st);
  st.levelTokens[st.IP] = &st.definitionTokens.of(text);
  return Step::Next;
}

NumberEntry::NumberEntry(EntryConsole& console) {
  st_.console = &console;
  // Typed line (255) + start value + nested definitions stay well inside.
  st_.I.reserve(512);
}

EntryEnd NumberEntry::run(double start, double referenceFrequency) {
  st_.ReferenceFrequency = referenceFrequency;
  const std::string startText = NumberText(start, 15);
  for (;;) {
    // SP is reset before the line is read, not after: when the input ends
    // instead, a restart must not leave SP below the stack (as "DO" with SP
    // at 1 does, at -1) for whoever looks at the state next.
    st_.RP = 0;
    st_.SP = 1;
    const EntryLine item = readTypedItem(*st_.console);
    if (item.end == EntryLine::End::EndOfInput) return EntryEnd::EndOfInput;
    if (item.end == EntryLine::End::Abandoned) return EntryEnd::Abandoned;
    st_.I.assign(startText);
    st_.I += ' ';
    st_.I += item.text;
    st_.IP = 1;
    st_.W1 = 0;
    enterLevel(st_);
    st_.lineTokens.assign(st_.I);
    st_.levelTokens[1] = &st_.lineTokens;
    switch (interpret()) {
      case Step::Next:
        return EntryEnd::Done;
      case Step::Bye:
        return EntryEnd::EndProgram;
      case Step::Fail:
        st_.console->print(st_.failure);
        st_.console->endLine();
        break;  // restart: same start value, new line
    }
  }
}

// Runs the N/T/L loop until level 1 is exhausted (Step::Next), a word fails,
// or the program is to end.
Step NumberEntry::interpret() {
  EntryState& st = st_;
  for (;;) {
    // N: every word must leave at least slot 1 on the stack.
    if (st.SP < 1) return fail(st, message::kStackEmpty);

    // T: the level's split text gives the next token and the scan position
    // after it, the blank after the token counted as consumed.
    const int base = st.W0[st.IP - 1];  // the position before the level's text
    const LevelTokens& tokens = *st.levelTokens[st.IP];
    const int next = tokens.next(st.W[st.IP] - base);
    const Word* word = nullptr;
    double value = 0;
    if (next == tokens.size()) {
      // L: only blanks remain. The scan would have stopped one past the end.
      if (st.IP == 1) {
        st.W[1] = std::max(st.W[1] + 1, st.W0[1] + 1);
        return Step::Next;
      }
      leaveLevel(st);
      continue;  // SP is unchanged: N passes again
    }
    if (next != LevelTokens::kInsideToken) {
      const LevelToken& token = tokens[next];
      st.W[st.IP] = base + token.start + token.length + 1;
      st.A = std::string_view(st.I.data() + base + token.start,
                              static_cast<std::size_t>(token.length));
      word = token.word;
      value = token.value;
    } else {
      // The scan position lies inside a token: read on from there character
      // by character, as the split text cannot say where that token begins.
      if (!scanToken()) return Step::Next;
      word = findWord(st.A);
      if (word == nullptr) value = NumberValue(st.A);
    }

    if (++tokensSinceBreakCheck_ >= kTokensPerBreakCheck) {
      tokensSinceBreakCheck_ = 0;
      if (st.console->breakRequested()) return fail(st, message::kBreak);
    }

    if (word != nullptr) {
      const Step step = word->run(st, *word);
      if (step != Step::Next) return step;
      continue;
    }
    // Not a word: read as a number. Only a value beyond the double range is
    // refused, since S holds finite values only.
    if (!std::isfinite(value)) return fail(st, message::kOverflow);
    if (push(st, value) == Step::Fail) return Step::Fail;
  }
}

// T by characters, from W(IP) of the current level: skips blanks, resumes
// outer levels at a level's end, and leaves the token in A$ and W(IP) on the
// blank after it. False when level 1 is exhausted instead.
bool NumberEntry::scanToken() {
  EntryState& st = st_;
  int w = st.W[st.IP];
  int end = st.W0[st.IP];
  const char* text = st.I.data();  // position p is text[p - 1]
  for (;;) {
    ++w;
    if (w > end) {
      if (st.IP == 1) {
        st.W[1] = w;
        return false;
      }
      leaveLevel(st);
      w = st.W[st.IP];
      end = st.W0[st.IP];
      text = st.I.data();
      continue;
    }
    if (text[w - 1] != ' ') break;
  }
  const int first = w;
  while (w <= end && text[w - 1] != ' ') ++w;
  st.W[st.IP] = w;  // the blank after the token (consumed) or end + 1
  st.A = std::string_view(text + (first - 1), static_cast<std::size_t>(w - first));
  return true;
}

}  // namespace numentry
