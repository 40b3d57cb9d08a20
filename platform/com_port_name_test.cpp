/*
 * Checks comPortName against a table of accepted and refused spellings, and passes each accepted
 * result on to comPortNumber. The rows cover mixed case, both sides of the 256 limit, leading
 * zeros and extra characters before or after the name.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/serial_port.h"

namespace platform {
namespace {

// The whole name counts: COM12 is COM12, never COM1.
TEST(ComPortName, ComOneToTwoHundredFiftySixInAnyCase) {
  struct Case {
    const char* given;
    // nullopt marks a spelling that must be refused; the number of such a row is not used.
    std::optional<std::string> name;
    int number;
  };
  // '/' and ':' are the neighbours of '0' and '9' in ASCII, so "COM/" and "COM:" test the exact
  // edges of the digit check.
  const std::vector<Case> table = {
      {"COM1", "COM1", 1},       {"com1", "COM1", 1},       {"CoM4", "COM4", 4},
      {"Com2", "COM2", 2},       {"cOM3", "COM3", 3},       {"COM5", "COM5", 5},
      {"COM9", "COM9", 9},       {"COM10", "COM10", 10},    {"com12", "COM12", 12},
      {"COM99", "COM99", 99},    {"COM100", "COM100", 100}, {"COM200", "COM200", 200},
      {"Com256", "COM256", 256}, {"COM0", std::nullopt, 0}, {"COM257", std::nullopt, 0},
      {"COM999", std::nullopt, 0}, {"COM1000", std::nullopt, 0}, {"COM01", std::nullopt, 0},
      {"COM012", std::nullopt, 0}, {"COM1 ", std::nullopt, 0}, {" COM1", std::nullopt, 0},
      {"COM1:", std::nullopt, 0}, {"COM1X", std::nullopt, 0}, {"COM12x", std::nullopt, 0},
      {"COM-1", std::nullopt, 0}, {"COM+1", std::nullopt, 0}, {"COM", std::nullopt, 0},
      {"", std::nullopt, 0},     {"LPT1", std::nullopt, 0}, {"CON1", std::nullopt, 0},
      {"COMa", std::nullopt, 0}, {"COM/", std::nullopt, 0}, {"COM:", std::nullopt, 0},
  };
  for (const Case& c : table) {
    EXPECT_EQ(comPortName(c.given), c.name) << c.given;
    // A refused name has no value to dereference, and comPortNumber takes only names already
    // accepted.
    if (c.name) {
      EXPECT_EQ(comPortNumber(*c.name), c.number) << c.given;
    }
  }
}

}  // namespace
}  // namespace platform
