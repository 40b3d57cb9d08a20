#pragma once
// The interpreter's whole state, shared by the core loop and the word
// handlers. One object lives for the run of the program; an entry resets only
// the pointers and the line.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "numentry/entry_console.h"
#include "numentry/level_tokens.h"

namespace numentry {

/// How a word handler ends.
enum class Step : std::uint8_t {
  Next,  ///< go on with the depth check and the next token
  Fail,  ///< `EntryState::failure` holds the message; the entry restarts
  Bye,   ///< the program ends at once
};

/// What an R slot holds. Kept beside R so "UNTIL" and "LOOP" can refuse a
/// frame that is not theirs; R's values themselves are exactly the documented
/// ones.
enum class RSlot : std::uint8_t { Value, BeginPos, DoPos, DoLimit, DoIndex };

/// The message lines that end a line and restart the entry.
namespace message {
inline constexpr const char kStackEmpty[] = "STACK EMPTY";
inline constexpr const char kStackFull[] = "STACK FULL";
inline constexpr const char kReturnStackEmpty[] = "RETURN STACK EMPTY";
inline constexpr const char kIf[] = "IF?";
inline constexpr const char kLoop[] = "LOOP?";
inline constexpr const char kUntil[] = "UNTIL?";
inline constexpr const char kDivisionByZero[] = "DIVISION BY ZERO";
inline constexpr const char kOverflow[] = "OVERFLOW";
inline constexpr const char kInvalidArgument[] = "INVALID ARGUMENT";
inline constexpr const char kBreak[] = "BREAK";
}  // namespace message

/// A read that the language allows but that a script never means: the
/// value it gives is one nobody wrote.
struct LooseRead {
  enum class Kind : std::uint8_t {
    /// A word took more values than the stack held: it read slot 1 (what
    /// lies under the start value) or slot 0.
    BelowStack,
    /// "LX" before any "." printed: the 0 LastX starts with.
    LastXUnset,
  };
  Kind kind;
  /// The typed line's token that led to it (a built-in definition's name
  /// when one of its words did).
  std::string token;
  friend bool operator==(const LooseRead&, const LooseRead&) = default;
};

struct EntryState {
  static constexpr int kTopSlot = 80;        ///< S has slots 0..80
  static constexpr int kTopReturnSlot = 40;  ///< R has slots 0..40
  static constexpr int kTopLevel = 20;       ///< IP runs 1..20

  /// Data stack. S[SP] is the top; SP >= 1 between two words, SP <= 80
  /// always. Slot 1 lies under the start value; slot 0 is reached only by
  /// words that take values from below slot 1. Never cleared.
  std::array<double, kTopSlot + 1> S{};
  int SP = 1;

  /// Return stack; RP 0 means empty, RP <= 40 always. RKind/RLevel record,
  /// per slot, what pushed it and at which level. Never cleared.
  std::array<double, kTopReturnSlot + 1> R{};
  std::array<RSlot, kTopReturnSlot + 1> RKind{};
  std::array<std::uint8_t, kTopReturnSlot + 1> RLevel{};
  int RP = 0;

  /// I$: start value text, one blank, the typed item, then the texts of the
  /// definitions being run. Positions are 1-based: position p is I[p - 1].
  /// While level IP runs, I.size() == W0[IP].
  std::string I;
  /// A$: the current token, a view into I$ (tokens are never copied). Valid
  /// until I$ changes, which only a built-in definition does, after its name
  /// was looked up.
  std::string_view A;
  /// Current level: 1 the typed line, 2..20 built-in definitions.
  int IP = 1;
  /// Per level (index 1..20): W the last position consumed, W0 the level's
  /// last position. Level k's text is W0[k-1]+1 .. W0[k] (W0[0] is 0).
  std::array<int, kTopLevel + 1> W{};
  std::array<int, kTopLevel + 1> W0{};
  /// Length of I when the current level was entered or resumed (== W0[IP]).
  int W1 = 0;
  /// Per level (index 1..20): the level's text split into tokens, set when
  /// the level is entered. levelTokens[IP] describes I$ positions
  /// W0[IP-1]+1 .. W0[IP] while level IP runs.
  std::array<const LevelTokens*, kTopLevel + 1> levelTokens{};
  /// The split typed line (level 1) and the split definition texts.
  LevelTokens lineTokens;
  DefinitionTokens definitionTokens;

  /// The value "." printed last; "LX" pushes it. Survives entries.
  double LastX = 0;
  /// Whether "." has printed since the program started. Survives entries.
  bool LastXSet = false;
  /// The first loose read of the line being run; none when a line starts.
  std::optional<LooseRead> looseRead;
  /// "RND"'s generator state. Survives entries.
  std::uint32_t RandomSeed = 0xFFFFFFFFu;
  /// What "REF" pushes during the current entry.
  double ReferenceFrequency = 0;

  EntryConsole* console = nullptr;
  /// Set with Step::Fail: the message line to print before the restart.
  const char* failure = nullptr;
};

inline Step fail(EntryState& st, const char* text) {
  st.failure = text;
  return Step::Fail;
}

/// Notes a loose read of the typed line's current token (at a deeper level,
/// the one whose definition runs), unless the line had one already. Found
/// only here, so that the token loop pays nothing for it.
void noteLooseRead(EntryState& st, LooseRead::Kind kind);

/// Pushes v on S, refusing when slot 80 is taken.
inline Step push(EntryState& st, double v) {
  if (st.SP >= EntryState::kTopSlot) return fail(st, message::kStackFull);
  st.S[++st.SP] = v;
  return Step::Next;
}

/// Pushes v on R with its kind, refusing when slot 40 is taken.
inline Step pushReturn(EntryState& st, double v, RSlot kind) {
  if (st.RP >= EntryState::kTopReturnSlot) return fail(st, message::kStackFull);
  ++st.RP;
  st.R[st.RP] = v;
  st.RKind[st.RP] = kind;
  st.RLevel[st.RP] = static_cast<std::uint8_t>(st.IP);
  return Step::Next;
}

/// Appends `text` to I$ and runs it as a new level; refuses level 21.
Step enterDefinition(EntryState& st, std::string_view text);

}  // namespace numentry
