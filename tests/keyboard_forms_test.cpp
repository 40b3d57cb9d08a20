// Keys as terminals really send them: a tab inside a typed line, Alt with a
// command letter, and Enter as CR LF.

#include "tests/harness.h"

namespace e2e {
namespace {

using KeyboardForms = EndToEnd;

// "1", tab, "2" is one token, read as the number 1: 1 Hz is word 85.46.
TEST_F(KeyboardForms, ATabJoinsTokens) {
  ASSERT_TRUE(startUp());
  const int row = program_->cursor().row;
  program_->type("F");
  ASSERT_TRUE(program_->waitForText("Decimal Output Frequency"));
  ASSERT_TRUE(typeAndWaitForStatus("1\t2\r"));
  EXPECT_EQ(commandsSinceStartUp(), (std::vector<std::string>{"F=00000055SN000001", "S"}));
  EXPECT_TRUE(program_->row(row).ends_with("Decimal Output Frequency 1 2")) << program_->dump();
}

// Alt+letter comes as Esc and the letter; it is an extended key, which no
// command row matches, so Alt-E does not write the EEPROM nor Alt-Q quit.
TEST_F(KeyboardForms, AltWithACommandLetterDoesNothing) {
  ASSERT_TRUE(startUp());
  program_->type("\x1b" "e");
  program_->type("\x1b" "q");
  program_->type("\x1b" "b");
  ASSERT_TRUE(typeAndWaitForStatus("S"));
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{"S"});
}

// A terminal in newline mode sends CR LF for Enter: after a restart the LF
// must not count as a second, empty line that sends the start value.
TEST_F(KeyboardForms, EnterAsCrLfIsOneEnter) {
  ASSERT_TRUE(startUp());
  const int row = program_->cursor().row;
  program_->type("F");
  ASSERT_TRUE(program_->waitForText("Decimal Output Frequency"));
  program_->type("DROP DROP\r\n");
  ASSERT_TRUE(program_->waitUntil(
      [&] { return program_->row(row + 1) == "STACK EMPTY"; }, 5s, "STACK EMPTY"));
  ASSERT_TRUE(program_->waitForIdle());
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{});
  ASSERT_TRUE(typeAndWaitForStatus("5\r\n"));
  // 5 Hz is word 427.32.
  EXPECT_EQ(commandsSinceStartUp(), (std::vector<std::string>{"F=000001ABSN000001", "S"}));
}

}  // namespace
}  // namespace e2e
