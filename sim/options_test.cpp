#include "sim/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace sim {
namespace {

ParsedOptions parse(std::vector<std::string_view> args) { return parseOptions(args); }

TEST(Options, DefaultsNeedOnlyTheLink) {
  const ParsedOptions parsed = parse({"--link", "/tmp/x/COM1"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const Options& o = *parsed.options;
  EXPECT_EQ(o.linkPath, "/tmp/x/COM1");
  EXPECT_EQ(o.initial, DeviceState{});
  EXPECT_EQ(o.initial.referenceMicroHertz, 50'255'000'000'000);
  EXPECT_TRUE(o.behaviour.serialInStatus);
  EXPECT_EQ(o.behaviour.reportOffset, 0);
  EXPECT_FALSE(o.pace);
  EXPECT_EQ(o.replyDelay.count(), 0);
  EXPECT_FALSE(o.eepromPath || o.logPath);
}

TEST(Options, EveryOptionReachesItsSetting) {
  const ParsedOptions parsed =
      parse({"--link", "L", "--reference", "50255055.46875", "--word", "2abb5362", "--serial",
             "ABCDEFGHIJ", "--no-serial", "--eeprom", "E", "--pace", "--log", "G", "--delay-ms",
             "250", "--report-offset", "-3", "--fault", "garbage", "--fault", "silent-after=4",
             "--fault", "hangup-after=0", "--fault", "extra-item"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const Options& o = *parsed.options;
  EXPECT_EQ(o.initial, (DeviceState{50'255'055'468'750, 0x2ABB5362, "ABCDEFGH"}));
  EXPECT_FALSE(o.behaviour.serialInStatus);
  EXPECT_EQ(o.eepromPath, "E");
  EXPECT_EQ(o.logPath, "G");
  EXPECT_TRUE(o.pace);
  EXPECT_EQ(o.replyDelay.count(), 250);
  EXPECT_EQ(o.behaviour.reportOffset, -3);
  const Faults& f = o.behaviour.faults;
  EXPECT_TRUE(f.garbage && f.extraItem);
  EXPECT_FALSE(f.silent || f.hangupMidReply || f.shortReply || f.lowercaseWord ||
               f.commaInStatus);
  EXPECT_EQ(f.silentAfter, 4u);
  EXPECT_EQ(f.hangupAfter, 0u);
}

TEST(Options, EachFaultNameSetsItsOwnFault) {
  struct Case {
    const char* name;
    bool (*isSet)(const Faults&);
  };
  const Case cases[] = {
      {"silent", [](const Faults& f) { return f.silent; }},
      {"silent-after=0", [](const Faults& f) { return f.silentAfter == 0u; }},
      {"hangup-after=7", [](const Faults& f) { return f.hangupAfter == 7u; }},
      {"hangup-mid-reply", [](const Faults& f) { return f.hangupMidReply; }},
      {"short-reply", [](const Faults& f) { return f.shortReply; }},
      {"extra-item", [](const Faults& f) { return f.extraItem; }},
      {"lowercase-word", [](const Faults& f) { return f.lowercaseWord; }},
      {"garbage", [](const Faults& f) { return f.garbage; }},
      {"comma-in-status", [](const Faults& f) { return f.commaInStatus; }},
      {"flood", [](const Faults& f) { return f.flood; }},
      {"dribble=1900", [](const Faults& f) { return f.dribbleMs == 1900u; }},
  };
  for (const Case& c : cases) {
    const ParsedOptions parsed = parse({"--link", "L", "--fault", c.name});
    ASSERT_TRUE(parsed.options) << c.name << ": " << parsed.error;
    EXPECT_TRUE(c.isSet(parsed.options->behaviour.faults)) << c.name;
    // And nothing else: only the one fault differs from none at all.
    int set = 0;
    for (const Case& other : cases) set += other.isSet(parsed.options->behaviour.faults) ? 1 : 0;
    EXPECT_EQ(set, 1) << c.name;
  }
}

TEST(Options, BadCommandLinesAreRefusedWithAReason) {
  const std::vector<std::vector<std::string_view>> bad = {
      {},
      {"--pace"},
      {"--link"},
      {"--link", ""},
      {"--link", "L", "--bogus"},
      {"--link", "L", "extra"},
      {"--link", "L", "--reference", "abc"},
      {"--link", "L", "--reference", "100000000"},
      {"--link", "L", "--reference", "-5"},
      {"--link", "L", "--word", "32F0B14"},
      {"--link", "L", "--word", "32F0B14X"},
      {"--link", "L", "--delay-ms", "-1"},
      {"--link", "L", "--delay-ms", "ten"},
      {"--link", "L", "--delay-ms", "600001"},
      {"--link", "L", "--report-offset", "1.5"},
      {"--link", "L", "--fault", "loud"},
      {"--link", "L", "--fault", "silent=3"},
      {"--link", "L", "--fault", "silent-after"},
      {"--link", "L", "--fault", "silent-after=-1"},
      {"--link", "L", "--fault", "hangup-after=x"},
      {"--link", "L", "--fault", "hangup-after=1", "--fault", "hangup-after=2"},
      {"--link", "L", "--fault", "dribble"},
      {"--link", "L", "--fault", "flood=1"},
      {"--link", "L", "--eeprom"},
      {"--link", "L", "--log", ""},
  };
  for (const auto& args : bad) {
    const ParsedOptions parsed = parse(args);
    std::string joined;
    for (std::string_view a : args) joined += std::string(a) + " ";
    EXPECT_FALSE(parsed.options) << joined;
    EXPECT_FALSE(parsed.error.empty()) << joined;
  }
}

TEST(Options, HelpNeedsNoLinkAndListsEveryOption) {
  const ParsedOptions parsed = parse({"--help"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_TRUE(parsed.options->help);
  const std::string help = helpText();
  for (const char* word :
       {"--link", "--reference", "--word", "--serial", "--no-serial", "--eeprom", "--pace", "--log",
        "--delay-ms", "--report-offset", "--fault", "silent", "silent-after=N", "hangup-after=N",
        "hangup-mid-reply", "short-reply", "extra-item", "lowercase-word", "garbage",
        "comma-in-status", "flood", "dribble=N"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace sim
