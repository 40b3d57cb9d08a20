#pragma once
// Drives a NumberEntry through a FakeEntryConsole in tests: one driver is
// one run of the program, so state carries over between its entries.

#include <string>
#include <vector>

#include "numentry/fake_entry_console.h"
#include "numentry/number_entry.h"
#include "numentry/number_text.h"

namespace numentry {

class EntryDriver {
 public:
  /// Types `lines` (a restart consumes the next one) and runs one entry.
  EntryEnd enterLines(double start, const std::vector<std::string>& lines, double reference = 0) {
    for (const std::string& line : lines) console.type(line);
    return entry.run(start, reference);
  }
  EntryEnd enter(double start, const std::string& line) { return enterLines(start, {line}); }

  double top() const { return entry.top(); }

  /// The stack above slot 1 (the start value first), each value as
  /// NumberText with 15 digits: " 50255000 1 2" for '1 2'.
  std::string stackText() const {
    std::string text;
    const EntryState& st = entry.state();
    for (int i = 2; i <= st.SP; ++i) text += NumberText(st.S[i], 15);
    return text;
  }

  FakeEntryConsole console;
  NumberEntry entry{console};
};

}  // namespace numentry
