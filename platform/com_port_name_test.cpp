/*
 * Checks comPortName against a table of accepted spellings with their upper-case results, and of
 * near misses that must give nullopt.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/serial_port.h"

namespace platform {
namespace {

TEST(ComPortName, OnlyComOneToFourInAnyCase) {
  struct Case {
    const char* given;
    std::optional<std::string> name;
  };
  // The misses sit at the borders: digits 0 and 5, lengths 3 and 5, a blank at either end, and '/'
  // and ':', the ASCII neighbours of the digits.
  const std::vector<Case> table = {
      {"COM1", "COM1"},      {"com1", "COM1"},      {"CoM4", "COM4"},      {"Com2", "COM2"},
      {"cOM3", "COM3"},      {"COM0", std::nullopt}, {"COM5", std::nullopt}, {"COM9", std::nullopt},
      {"COM10", std::nullopt}, {"COM01", std::nullopt}, {"COM1 ", std::nullopt}, {" COM1", std::nullopt},
      {"COM", std::nullopt},  {"", std::nullopt},     {"LPT1", std::nullopt}, {"CON1", std::nullopt},
      {"COMa", std::nullopt}, {"COM/", std::nullopt}, {"COM:", std::nullopt},
  };
  for (const Case& c : table) EXPECT_EQ(comPortName(c.given), c.name) << c.given;
}

}  // namespace
}  // namespace platform
