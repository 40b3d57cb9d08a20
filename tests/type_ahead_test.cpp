// Keys typed while the program is busy, and what becomes of them after a
// break.

#include <string>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

struct BreakKey {
  const char* name;
  std::string key;
  friend void PrintTo(const BreakKey& c, std::ostream* out) { *out << c.name; }
};

class BreakWithKeysTypedAhead : public EndToEnd, public ::testing::WithParamInterface<BreakKey> {};

// Up and Enter typed while a runaway loop runs would recall the loop's line
// and run it again right after "BREAK": the break drops them, so the entry
// waits for a fresh line.
TEST_P(BreakWithKeysTypedAhead, DropsThemSoTheLoopDoesNotStartAgain) {
  ASSERT_TRUE(startUp());
  program_->type("F");
  ASSERT_TRUE(program_->waitForText("Decimal Output Frequency "));
  program_->type("BEGIN 1 UNTIL\r");
  program_->pumpFor(150ms);
  program_->type("\x1b[A");
  program_->pumpFor(50ms);
  program_->type("\r");
  program_->pumpFor(50ms);
  ASSERT_TRUE(program_->running());
  program_->type(GetParam().key);
  ASSERT_TRUE(program_->waitForText("BREAK"));
  program_->pumpFor(200ms);
  program_->type("8388608\r");
  ASSERT_TRUE(program_->waitForStatusLines(3));
  program_->type("Q");
  EXPECT_EQ(program_->waitForExit(), ExitStatus::exited(0)) << program_->dump();
  EXPECT_EQ(commandsSinceStartUp(), (std::vector<std::string>{"F=2ABB5362SN000001", "S"}));
  EXPECT_EQ(program_->termiosAfter(), program_->termiosBefore());
}

INSTANTIATE_TEST_SUITE_P(E2e, BreakWithKeysTypedAhead,
                         ::testing::Values(BreakKey{"Esc", "\x1b"}, BreakKey{"CtrlC", "\x03"}),
                         CaseName());

}  // namespace
}  // namespace e2e
