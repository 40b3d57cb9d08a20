// Interpreter speed: runs loop-heavy lines through numentry::NumberEntry in
// this process, on the tests' fake console, and reports nanoseconds per
// token.
//
//   interp_bench time [PASSES]   every workload; one line per workload:
//                                "<name> <ns/token> <tokens> <seconds>"
//   interp_bench once NAME PASSES  one entry of one workload and nothing else:
//                                what callgrind measures (twice, at two pass
//                                counts, so start-up and the fixed tokens
//                                cancel out)
//   interp_bench tokens NAME PASSES  the token count of that entry
//
// Tokens are counted analytically: each workload is `fixedTokens` +
// `tokensPerPass` × passes (the start value's token included). The count is
// checked against the interpreter's own break-key poll, which runs once per
// 4096 tokens: a formula that is off by even one token per pass is caught.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "numentry/fake_entry_console.h"
#include "numentry/number_entry.h"

namespace {

struct Workload {
  std::string_view name;
  std::string_view body;  ///< typed after the pass count
  long fixedTokens;       ///< start value, pass count and the words before the loop
  long tokensPerPass;
};

// The start value is 0, whose text " 0" is one token (the word "0").
// "sine" is "TEST"'s own text with "." replaced by "DROP": the printing is
// the screen's cost, which the status figure measures.
constexpr Workload kWorkloads[] = {
    {"do-loop", " 0 DO R@ DROP LOOP", 1 + 3, 3},           // 0 N 0 DO | R@ DROP LOOP
    {"countdown", " BEGIN 1 - DUP UNTIL", 1 + 2, 4},       // 0 N BEGIN | 1 - DUP UNTIL
    {"sine", " 0 DO PI 10 / R@ * SIN DROP LOOP", 1 + 3, 8},  // 0 N 0 DO | PI ... LOOP
};

constexpr long kTokensPerBreakCheck = 4096;

const Workload* findWorkload(std::string_view name) {
  for (const Workload& w : kWorkloads)
    if (w.name == name) return &w;
  return nullptr;
}

long tokensOf(const Workload& w, long passes) { return w.fixedTokens + w.tokensPerPass * passes; }

struct Run {
  double seconds;
  long breakChecks;
};

// One entry on a fresh interpreter, so the break-poll counter starts at 0.
Run runOnce(const Workload& w, long passes) {
  // The test fake: it is asked for a break once per 4096 tokens only, so its
  // bookkeeping costs the figures nothing.
  numentry::FakeEntryConsole console;
  numentry::NumberEntry entry(console);
  console.type(std::to_string(passes) + std::string(w.body));
  const auto begin = std::chrono::steady_clock::now();
  const numentry::EntryEnd end = entry.run(0, 50255000);
  const auto elapsed = std::chrono::steady_clock::now() - begin;
  if (end != numentry::EntryEnd::Done || !console.transcript().empty()) {
    std::fprintf(stderr, "interp_bench: %.*s did not run to its end cleanly\n",
                 static_cast<int>(w.name.size()), w.name.data());
    std::exit(1);
  }
  return {std::chrono::duration<double>(elapsed).count(), console.breakChecks()};
}

void checkTokens(const Workload& w, long passes, long breakChecks) {
  const long tokens = tokensOf(w, passes);
  if (breakChecks != tokens / kTokensPerBreakCheck) {
    std::fprintf(stderr, "interp_bench: %.*s: %ld tokens counted, but %ld break polls mean %ld..%ld\n",
                 static_cast<int>(w.name.size()), w.name.data(), tokens, breakChecks,
                 breakChecks * kTokensPerBreakCheck, (breakChecks + 1) * kTokensPerBreakCheck - 1);
    std::exit(1);
  }
}

double bestOf(const Workload& w, long passes, int repeats) {
  double best = 1e9;
  for (int i = 0; i < repeats; ++i) {
    const Run r = runOnce(w, passes);
    checkTokens(w, passes, r.breakChecks);
    best = std::min(best, r.seconds);
  }
  return best;
}

int usage() {
  std::fprintf(stderr,
               "usage: interp_bench time [PASSES]\n"
               "       interp_bench once NAME PASSES\n"
               "       interp_bench tokens NAME PASSES\n"
               "workloads:");
  for (const Workload& w : kWorkloads)
    std::fprintf(stderr, " %.*s", static_cast<int>(w.name.size()), w.name.data());
  std::fprintf(stderr, "\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string_view mode = argv[1];
  if (mode == "time" && argc <= 3) {
    const long passes = argc == 3 ? std::atol(argv[2]) : 1'000'000;
    const long fewPasses = std::max(1L, passes / 1000);
    for (const Workload& w : kWorkloads) {
      // The difference of two pass counts leaves out the entry's fixed cost.
      const double many = bestOf(w, passes, 5);
      const double few = bestOf(w, fewPasses, 5);
      const long tokens = tokensOf(w, passes) - tokensOf(w, fewPasses);
      std::printf("%.*s %.2f %ld %.4f\n", static_cast<int>(w.name.size()), w.name.data(),
                  (many - few) * 1e9 / static_cast<double>(tokens), tokens, many);
    }
    return 0;
  }
  if ((mode == "once" || mode == "tokens") && argc == 4) {
    const Workload* w = findWorkload(argv[2]);
    const long passes = std::atol(argv[3]);
    if (w == nullptr || passes < 1) return usage();
    if (mode == "tokens") {
      std::printf("%ld\n", tokensOf(*w, passes));
      return 0;
    }
    checkTokens(*w, passes, runOnce(*w, passes).breakChecks);
    return 0;
  }
  return usage();
}
