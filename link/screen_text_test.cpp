/*
 * Runs screenSafe over each single byte value, then over whole strings.
 */
#include "link/screen_text.h"

#include <gtest/gtest.h>

#include <string>

namespace devicelink {
namespace {

TEST(ScreenSafe, KeepsPrintableAsciiAndReplacesEveryOtherByte) {
  // An int, since an unsigned char counter would wrap from 255 to 0 without ending the loop.
  for (int code = 0; code < 256; ++code) {
    const std::string byte(1, static_cast<char>(code));
    const bool printable = code >= 32 && code < 127;
    EXPECT_EQ(screenSafe(byte), printable ? byte : "?") << "code " << code;
  }
}

TEST(ScreenSafe, KeepsTheLength) {
  struct Case {
    // A std::string, so that the row with a zero byte inside keeps all three of its bytes.
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"R=50255000.000000Hz F=32F0B146SN000001", "R=50255000.000000Hz F=32F0B146SN000001"},
      {"\x1b]0;owned\x07", "?]0;owned?"},
      {"\x1b[2J\x1b[H", "?[2J?[H"},
      {"SN\r\n\t\b", "SN????"},
      {std::string("A\0B", 3), "A?B"},
      {"caf\xc3\xa9", "caf??"},  // UTF-8 is two bytes, so two marks
      {"\x7f\x80\x9b\xff", "????"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screenSafe(c.bytes), c.shown);
    EXPECT_EQ(screenSafe(c.bytes).size(), c.bytes.size());
  }
}

}  // namespace
}  // namespace devicelink
