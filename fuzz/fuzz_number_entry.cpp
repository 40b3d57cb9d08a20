// The interpreter on arbitrary typed lines and start values.
//
// Entries run one after another on one NumberEntry, as in the program (S, R
// and LastX carry over), each started from the value the last one left. The
// lines come from the input; a break key is reported once a budget of tokens
// is spent, so a runaway loop ("BEGIN 1 UNTIL") ends with "BREAK" and the
// next line. Whatever the lines, every run returns, the stack pointers stay
// inside their stacks, and the stack, the value the caller takes included,
// holds only finite values.
//
// Input: 8 bytes of start value, 8 bytes of reference frequency (any bit
// patterns), then the typed lines separated by line feeds.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "numentry/entry_state.h"
#include "numentry/fake_entry_console.h"
#include "numentry/number_entry.h"

namespace {

/// The interpreter checks for a break key once every few thousand tokens;
/// after this many checks every check finds one.
constexpr int kBreakChecksAllowed = 4;
constexpr int kEntriesPerInput = 8;

[[noreturn]] void fail(const char* what, int entry, double value) {
  std::fprintf(stderr, "entry %d: %s (%.17g)\n", entry, what, value);
  std::abort();
}

double doubleAt(const std::uint8_t* data) {
  double value = 0;
  std::memcpy(&value, data, sizeof value);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 * sizeof(double)) return 0;
  double start = doubleAt(data);
  const double reference = doubleAt(data + sizeof(double));
  const std::string_view lines(reinterpret_cast<const char*>(data) + 2 * sizeof(double),
                               size - 2 * sizeof(double));

  // Every line, the empty one after a last line feed too.
  numentry::FakeEntryConsole console;
  for (std::string_view rest = lines;;) {
    const std::size_t end = rest.find('\n');
    console.type(std::string(rest.substr(0, end)));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  console.breakAfter(kBreakChecksAllowed);
  numentry::NumberEntry entry(console);
  for (int i = 0; i < kEntriesPerInput; ++i) {
    const numentry::EntryEnd end = entry.run(start, reference);
    const numentry::EntryState& st = entry.state();
    if (st.SP < 0 || st.SP > numentry::EntryState::kTopSlot) fail("SP outside S", i, st.SP);
    if (st.RP < 0 || st.RP > numentry::EntryState::kTopReturnSlot) fail("RP outside R", i, st.RP);
    if (st.IP < 1 || st.IP > numentry::EntryState::kTopLevel) fail("IP outside 1..20", i, st.IP);
    for (double slot : st.S) {
      if (!std::isfinite(slot)) fail("a value on the stack is not finite", i, slot);
    }
    if (end != numentry::EntryEnd::Done) break;
    if (!std::isfinite(entry.top())) fail("the result is not finite", i, entry.top());
    start = entry.top();
  }
  return 0;
}
