#include "link/entry_commands.h"

#include <gtest/gtest.h>

#include <cmath>

namespace devicelink {
namespace {

TEST(ReferenceText, WindowAndRounding) {
  struct Case {
    double reference;
    const char* text;  // nullptr: refused
  } cases[] = {
      {50255000.0, "50255000.000000"},
      {50255100.0, "50255100.000000"},
      {50255000.1234565, "50255000.123457"},
      {50255055.46875, "50255055.468750"},
      // Exact ties (whole multiples of 1/128 Hz) go up.
      {50255000.0078125, "50255000.007813"},
      {50255099.0390625, "50255099.039063"},
      // Inside the window but less than half a micro-hertz below the top.
      {std::nextafter(50255100.0, 0.0), "50255100.000000"},
      // Checked before rounding: just below the floor is refused.
      {std::nextafter(50255000.0, 0.0), nullptr},
      {std::nextafter(50255100.0, 1e9), nullptr},
      {0.0, nullptr},
      {-50255050.0, nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> text = referenceText(c.reference);
    if (c.text == nullptr) {
      EXPECT_FALSE(text) << c.reference;
    } else {
      EXPECT_EQ(text.value_or("<refused>"), c.text) << c.reference;
    }
  }
}

TEST(SerialNumberText, RefusesWhatBreaksTheReplyFraming) {
  EXPECT_TRUE(serialNumberAllowed(""));
  EXPECT_TRUE(serialNumberAllowed("1234"));
  EXPECT_TRUE(serialNumberAllowed("AB 12-x/"));
  EXPECT_TRUE(serialNumberAllowed("a much longer text than eight"));
  for (const char* bad : {"12,34", "a\"b", "tab\there", "cr\r", "\x7f", "\x01"}) {
    EXPECT_FALSE(serialNumberAllowed(bad)) << bad;
  }
}

}  // namespace
}  // namespace devicelink
