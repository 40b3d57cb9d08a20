// What may go into a command line: the checks that keep a reply's odd
// fields, and odd typed text, from breaking the line framing.

#include "link/device_commands.h"

#include <gtest/gtest.h>

#include <string_view>

namespace devicelink {
namespace {

TEST(SerialNumberText, RefusesWhatBreaksTheReplyFraming) {
  EXPECT_TRUE(serialNumberAllowed(""));
  EXPECT_TRUE(serialNumberAllowed("1234"));
  EXPECT_TRUE(serialNumberAllowed("AB 12-x/"));
  EXPECT_TRUE(serialNumberAllowed("a much longer text than eight"));
  for (const char* bad : {"12,34", "a\"b", "tab\there", "cr\r", "\x7f", "\x01"}) {
    EXPECT_FALSE(serialNumberAllowed(bad)) << bad;
  }
}

TEST(ReplyFraming, KeyNSendsBackOnlyEightHexDigits) {
  for (std::string_view word : {"32F0B146", "32f0b146", "00000000", "FFFFFFFF"}) {
    EXPECT_TRUE(isWordText(word)) << word;
  }
  for (std::string_view word :
       {"", "32F0B14", "32F0B1467", " F=32F0B", "32F\r0B14", "32F,0B14", "3 F0B146"}) {
    EXPECT_FALSE(isWordText(word)) << word;
  }
}

// A step counts from the reported word: only the device's own form (upper
// case) is one; key N's looser check sends the word back as it came.
TEST(ReplyFraming, StepsCountOnlyFromTheDevicesOwnWordForm) {
  for (std::string_view word : {"32F0B146", "00000000", "FFFFFFFF", "ABCDEF09"}) {
    EXPECT_TRUE(isDeviceWordText(word)) << word;
  }
  for (std::string_view word : {"32f0b146", "32F0b146", "", "32F0B14", "32F0B1467", "32F0B14G", " 2F0B146", "+2F0B146"}) {
    EXPECT_FALSE(isDeviceWordText(word)) << word;
  }
}

TEST(ReplyFraming, BreaksFramingNamesExactlyTheFramingCharacters) {
  for (std::string_view bad : {"a,b", "a\rb", "a\nb", "a\x1a" "b"}) {
    EXPECT_TRUE(breaksFraming(bad)) << bad;
  }
  // Quotes, tabs and other control characters stay inside one item.
  for (std::string_view fine : {"", "SN000001", "a\"b", "a\tb", "a\x01" "b", "        "}) {
    EXPECT_FALSE(breaksFraming(fine)) << fine;
  }
}

}  // namespace
}  // namespace devicelink
