// Keys as terminals really send them: a tab inside a typed line, Alt with a
// command letter, Enter as CR LF, the reports a terminal sends back when
// something asked it (which are no keys at all), in 7-bit and 8-bit form,
// and a paste (which is no keys either, except inside a typed line).

#include <csignal>

#include "app/screens.h"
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

// The same reports with 8-bit controls: a title report in UTF-8 C1 form
// (key B and two E in it), a title holding "]" as a single-byte OSC, and a
// cursor report as a single-byte CSI (which would open key R), also when the
// report comes in pieces.
TEST_F(KeyboardForms, EightBitReportsInTheCommandLoopSendNothing) {
  ASSERT_TRUE(startUp());
  program_->type("\xc2\x9dlBEEF lab\xc2\x9c");
  program_->type("\x9d]l title\x9c");
  program_->type("\x9b" "12;40R");
  program_->type("\xc2");
  program_->pumpFor(100ms);
  program_->type("\x9dlBE");
  program_->pumpFor(100ms);
  program_->type("EF\xc2");
  program_->pumpFor(100ms);
  program_->type("\x9c");
  ASSERT_TRUE(program_->waitForIdle());
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{}) << program_->dump();
  ASSERT_TRUE(typeAndWaitForStatus("S"));
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{"S"});
}

// Inside an F line the 8-bit cursor report would be typed as "12;40R",
// which sends 12 Hz. Dropped, the line is "5".
TEST_F(KeyboardForms, AnEightBitReportInsideATypedLineIsNoText) {
  ASSERT_TRUE(startUp());
  const int row = program_->cursor().row;
  program_->type("F");
  ASSERT_TRUE(program_->waitForText("Decimal Output Frequency"));
  program_->type("\x9b" "12;40R");
  program_->type("\xc2\x9dlBEEF\xc2\x9c");
  ASSERT_TRUE(typeAndWaitForStatus("5\r"));
  // 5 Hz is word 427.32.
  EXPECT_EQ(commandsSinceStartUp(), (std::vector<std::string>{"F=000001ABSN000001", "S"}));
  EXPECT_TRUE(program_->row(row).ends_with("Decimal Output Frequency 5")) << program_->dump();
}

// A report that nothing ends is over after a second without a byte: Q quits
// again (it used to do nothing until a BEL came).
TEST_F(KeyboardForms, AnUnterminatedReportEndsAfterASecond) {
  ASSERT_TRUE(startUp());
  program_->type("\x1b]0;abc");
  program_->pumpFor(1200ms);
  program_->type("Q");
  EXPECT_EQ(program_->waitForExit(), ExitStatus::exited(0)) << program_->dump();
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{});
}

const std::string kPasteStart = "\x1b[200~";
const std::string kPasteEnd = "\x1b[201~";

// The program turns bracketed paste on while it has the terminal. A paste in
// the command loop is dropped whole with one message line: the lab note
// below used to send S E S E S E S F=...: three EEPROM writes and a retune.
// So is one that comes in pieces.
TEST_F(KeyboardForms, APasteInTheCommandLoopSendsNothing) {
  ASSERT_TRUE(startUp());
  EXPECT_TRUE(bracketedPasteOn(program_->output()));
  const int row = program_->cursor().row;
  program_->type(kPasteStart + "see the lab notes: keep it at 10 MHz" + kPasteEnd);
  ASSERT_TRUE(program_->waitForText(app::kPasteRefused));
  EXPECT_EQ(program_->row(row), " " + std::string(app::kPasteRefused)) << program_->dump();
  program_->type(kPasteStart + "Be");
  program_->pumpFor(100ms);
  program_->type("e\r\nQ" + kPasteEnd.substr(0, 3));
  program_->pumpFor(100ms);
  program_->type(kPasteEnd.substr(3));
  ASSERT_TRUE(program_->waitUntil([&] { return program_->row(row + 1) == program_->row(row); }, 5s,
                                  "the second message line"));
  ASSERT_TRUE(program_->waitForIdle());
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{}) << program_->dump();
  ASSERT_TRUE(typeAndWaitForStatus("S"));
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{"S"});
  program_->type("Q");
  EXPECT_EQ(program_->waitForExit(), ExitStatus::exited(0));
  EXPECT_FALSE(bracketedPasteOn(program_->output()));
  EXPECT_TRUE(handedBackCleanly(*program_));
}

// Inside a typed line the pasted characters are typed, but the line end in
// the paste does not end the line: the operator's own Enter does.
TEST_F(KeyboardForms, APasteInsideATypedLineWaitsForTheOperatorsEnter) {
  ASSERT_TRUE(startUp());
  const int row = program_->cursor().row;
  program_->type("F");
  ASSERT_TRUE(program_->waitForText("Decimal Output Frequency"));
  program_->type(kPasteStart + "5000000\r\n" + kPasteEnd);
  ASSERT_TRUE(program_->waitForText("Decimal Output Frequency 5000000"));
  program_->pumpFor(300ms);
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{}) << "the paste ended the line";
  EXPECT_EQ(program_->statusLinesWritten(), 2u);
  ASSERT_TRUE(typeAndWaitForStatus("\r"));
  EXPECT_EQ(commandsSinceStartUp(), (std::vector<std::string>{"F=197858A3SN000001", "S"}));
  EXPECT_TRUE(program_->row(row).ends_with("Decimal Output Frequency 5000000")) << program_->dump();
}

// A signal ends the program with bracketed paste off, as Q does.
TEST_F(KeyboardForms, ASignalTurnsBracketedPasteOff) {
  ASSERT_TRUE(startUp());
  ASSERT_TRUE(bracketedPasteOn(program_->output()));
  program_->signal(SIGTERM);
  EXPECT_EQ(program_->waitForExit(), ExitStatus::signalled(SIGTERM));
  EXPECT_FALSE(bracketedPasteOn(program_->output()));
  EXPECT_TRUE(handedBackCleanly(*program_));
}

// Keys from a pipe are a script: no paste mode is asked for, and the marks
// of a paste change nothing, as before.
TEST_F(KeyboardForms, PipedKeysHaveNoPasteMode) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  ProgramOptions options;
  options.input = Input::Pipe;
  options.input_bytes = kPasteStart + "S" + kPasteEnd + "Q";
  Program& run = startProgram(options);
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.dump();
  EXPECT_EQ(run.output().find("\x1b[?2004"), std::string::npos);
  EXPECT_EQ(commandsSinceStartUp(), std::vector<std::string>{"S"});
}

}  // namespace
}  // namespace e2e
