/*
 * Checks line assembly by feeding whole byte strings to a fresh assembler, and log escaping by
 * comparing its text directly.
 */
#include "sim/serial_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace sim {
namespace {

// Bytes after the last CR are discarded with the assembler.
std::vector<std::string> linesOf(std::string_view bytes) {
  LineAssembler assembler;
  std::vector<std::string> lines;
  for (char c : bytes) {
    if (auto line = assembler.feed(static_cast<unsigned char>(c))) lines.push_back(*line);
  }
  return lines;
}

TEST(LineAssembler, CarriageReturnEndsLinesAndLineFeedsVanish) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(linesOf("S\r"), Lines{"S"});
  EXPECT_EQ(linesOf("S\r\nE\r"), (Lines{"S", "E"}));
  EXPECT_EQ(linesOf("F=\n12\n\r"), Lines{"F=12"});
  EXPECT_EQ(linesOf("\r\r"), (Lines{"", ""}));
  EXPECT_EQ(linesOf("S\nE"), Lines{});  // no CR yet: nothing finished
  // The length 7 keeps the NUL from ending the text early; without the CR, 6 bytes remain.
  EXPECT_EQ(linesOf(std::string_view("F=\0\x1b,\"\r", 7)), Lines{std::string("F=\0\x1b,\"", 6)});
}

TEST(LineAssembler, CutsOverlongLinesAndRecoversAtTheNextReturn) {
  // The 1000 excess bytes must not leak into the "S" that follows.
  const std::string longLine(LineAssembler::kMaxLine + 1000, 'x');
  const std::vector<std::string> lines = linesOf(longLine + "\rS\r");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(LineAssembler::kMaxLine, 'x'));
  EXPECT_EQ(lines[1], "S");
}

TEST(LogEscape, KeepsPrintableAsciiAndEscapesTheRest) {
  EXPECT_EQ(escapeForLog("F=32F0B146SN000001"), "F=32F0B146SN000001");
  EXPECT_EQ(escapeForLog("a\\b"), "a\\\\b");
  EXPECT_EQ(escapeForLog(std::string_view("\0\x01\t\x1b\x7f", 5)), "\\x00\\x01\\x09\\x1b\\x7f");
  EXPECT_EQ(escapeForLog("\xc3\xa9"), "\\xc3\\xa9");
  // Space (0x20) and tilde (0x7E) are the two ends of the unescaped range.
  EXPECT_EQ(escapeForLog(" ~"), " ~");
  EXPECT_EQ(escapeForLog(""), "");
}

}  // namespace
}  // namespace sim
