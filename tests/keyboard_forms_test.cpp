// Keys as terminals really send them: a tab inside a typed line, Alt with a
// command letter, Enter as CR LF, and the reports a terminal sends back when
// something asked it (which are no keys at all).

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

// A window title report holds the letters b, a, s and h: key B would send
// 8388608 Hz and S query the status. Taken whole, it sends nothing, also
// when it arrives in two reads with a pause between them; nor do a
// clipboard report (with "c", the clear key), a terminal's answer to a
// device-attributes query, and a focus report.
TEST_F(KeyboardForms, TerminalReportsInTheCommandLoopSendNothing) {
  ASSERT_TRUE(startUp());
  program_->type("\x1b]lb");
  program_->pumpFor(100ms);
  program_->type("ash\x1b\\");
  program_->type("\x1b]52;c;U0I9\x07\x1b[?64;1;2c\x1b[I");
  ASSERT_TRUE(program_->waitForIdle());
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{}) << program_->dump();
  ASSERT_TRUE(typeAndWaitForStatus("S"));
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{"S"});
}

// Inside a typed line a colour report would be typed text: "11;rgb:..." in
// front of the 5 makes the line read as 11 Hz. Dropped, the line is "5".
TEST_F(KeyboardForms, ATerminalReportInsideATypedLineIsNoText) {
  ASSERT_TRUE(startUp());
  const int row = program_->cursor().row;
  program_->type("F");
  ASSERT_TRUE(program_->waitForText("Decimal Output Frequency"));
  program_->type("\x1b]11;rgb:0000/0000/0000\x1b\\");
  ASSERT_TRUE(typeAndWaitForStatus("5\r"));
  // 5 Hz is word 427.32.
  EXPECT_EQ(commandsSinceStartUp(), (std::vector<std::string>{"F=000001ABSN000001", "S"}));
  EXPECT_TRUE(program_->row(row).ends_with("Decimal Output Frequency 5")) << program_->dump();
}

}  // namespace
}  // namespace e2e
