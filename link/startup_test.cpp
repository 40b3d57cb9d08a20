// What item 2 of the configuration file must be before its frequency may
// reach the device.

#include "link/startup.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace devicelink {
namespace {

TEST(StartupFrequency, IsANumberTextReadWholeThenAUnitOrARemark) {
  struct Case {
    std::string item;
    std::optional<double> frequency;
  };
  const Case cases[] = {
      {"10000000", 10000000.0},
      {"10000000Hz", 10000000.0},
      {"10000000hZ", 10000000.0},
      {"10000000.5 hz", 10000000.5},
      {"10000000 Hz", 10000000.0},
      {"10000000 ", 10000000.0},
      {"10000000Hz  the lab's standard", 10000000.0},
      {"10000000 was 5 MHz", 10000000.0},
      {"  8388608", 8388608.0},
      {"1e7", 10000000.0},
      {"&H800000", 8388608.0},
      {"-5", -5.0},  // refused later, by the frequency command's range
      // No frequency: nothing may be sent for these.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"keep", std::nullopt},
      {"ten", std::nullopt},
      {"10MHz", std::nullopt},
      // A remark is anything but another unit.
      {"10 MHz", std::nullopt},
      {"10  khz", std::nullopt},
      {"10000000Hz GHz", std::nullopt},
      {"10 for MHz", 10.0},
      {"1O000000", std::nullopt},
      {"10000000H", std::nullopt},
      {"10000000Hzz", std::nullopt},
      {"10000000Hz,", std::nullopt},
      {"10000000\x1a", std::nullopt},
      {"1E", std::nullopt},
      {"&H", std::nullopt},
      {"Hz", std::nullopt},
      {"10,000,000", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(startupFrequencyOf(c.item), c.frequency) << '"' << c.item << '"';
  }
}

}  // namespace
}  // namespace devicelink
