#pragma once
// The number-entry interpreter: every number the operator gives is one typed
// line of reverse-Polish words, run with the current value already on the
// stack.

#include <cstdint>

#include "numentry/entry_console.h"
#include "numentry/entry_state.h"

namespace numentry {

enum class EntryEnd { Done, EndProgram, Abandoned, EndOfInput };

/// One object holds the interpreter's state for the whole run of the
/// program: S, R, LastX and RandomSeed carry over from one entry to the next.
class NumberEntry {
 public:
  explicit NumberEntry(EntryConsole& console);

  /// Runs one entry with `start` as start value; `referenceFrequency` is what
  /// "REF" pushes. Prints nothing before reading the line.
  /// Done: the line was interpreted to its end; the caller takes top().
  /// EndProgram: "BYE" or "STOP" ran (the caller ends the program with status
  /// 0; nothing after it ran). Abandoned: the operator gave the entry up
  /// while typing its line (nothing of it ran). EndOfInput: the console's
  /// readLine found the input ended (the caller ends the program as the quit
  /// key does).
  /// A line that fails ("STACK EMPTY", "IF?", "DIVISION BY ZERO", ...) prints
  /// its message on a line of its own and a new line is read with the same
  /// start value; the caller sees nothing of it.
  EntryEnd run(double start, double referenceFrequency);

  /// S(SP) after the last run.
  double top() const { return st_.S[st_.SP < 0 ? 0 : st_.SP]; }

  /// Read access for callers that show or check the interpreter state.
  const EntryState& state() const { return st_; }

 private:
  Step interpret();
  bool scanToken();

  EntryState st_;
  std::uint32_t tokensSinceBreakCheck_ = 0;
};

}  // namespace numentry
