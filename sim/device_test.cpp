/*
 * Feeds command lines to Device::handle and checks the reply's bytes, its hang-up, flood and gap
 * marks, and the state held afterwards. The DeviceState given at construction sets what the device
 * starts from, and the Behaviour bends how it reports or fails. No Device is shared between tests,
 * but within a test the order of handle calls matters, since state carries over and several faults
 * count commands or strike once. The fault tests for garbage and dribble run a plain device beside
 * the faulty one and compare the two.
 */
#include "sim/device.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace sim {
namespace {

// The second line of an "S" reply. It follows the CR LF of the first item, so expected replies are
// built as item, "\r\n", then this.
constexpr std::string_view kTail = "LOCK=1 TEMP=40.0C VDC=15.0\r\n";

// The first item of an "S" reply: the text before its CR.
std::string firstItem(const Reply& reply) { return reply.bytes.substr(0, reply.bytes.find('\r')); }

// Stores the serial as given, without padding, so callers write out all eight characters. That way
// an expected "XY      " really tests the padding done by the device.
DeviceState stateWith(std::int64_t micro, std::uint32_t word, std::string serial) {
  return DeviceState{micro, word, std::move(serial)};
}

// Replies alone would not show whether a refused line changed something, so each row also gives
// the state expected after it.
TEST(DeviceCommands, EachLineGivesItsReplyAndState) {
  const DeviceState initial;  // 50255000 Hz, 32F0B146, "SN000001"
  struct Case {
    std::string line;
    std::string reply;
    DeviceState after;
  };
  // An "F=" line needs eight hex digits straight after the sign; what follows becomes the serial,
  // cut or padded to eight. "F=00000000123456789" thus gives word 0 and serial "12345678", and the
  // 9 is dropped. "R=100000000" has nine integer digits, one more than the status can show.
  // Command letters are case-sensitive, and "S" and "E" take nothing after them, not even a blank
  // or a NUL.
  const std::vector<Case> cases = {
      {"S", "R=50255000.000000Hz F=32F0B146SN000001\r\n" + std::string(kTail), initial},
      {"F=1234abcdXY", "OK\r\n", stateWith(50'255'000'000'000, 0x1234ABCD, "XY      ")},
      {"F=1234ABCD", "OK\r\n", stateWith(50'255'000'000'000, 0x1234ABCD, "        ")},
      {"F=00000000123456789", "OK\r\n", stateWith(50'255'000'000'000, 0, "12345678")},
      {"F=2ABB5362 a,b\"c", "OK\r\n", stateWith(50'255'000'000'000, 0x2ABB5362, " a,b\"c  ")},
      {"F=1234ABCGSN000002", "?\r\n", initial},
      {"F=1234", "?\r\n", initial},
      {"F=", "?\r\n", initial},
      {"F= 1234ABCD", "?\r\n", initial},
      {"R=50255055.46875", "OK\r\n", stateWith(50'255'055'468'750, 0x32F0B146, "SN000001")},
      {"R=50255100.000000", "OK\r\n", stateWith(50'255'100'000'000, 0x32F0B146, "SN000001")},
      {"R=12", "OK\r\n", stateWith(12'000'000, 0x32F0B146, "SN000001")},
      {"R=", "?\r\n", initial},
      {"R=abc", "?\r\n", initial},
      {"R=100000000", "?\r\n", initial},
      {"E", "OK\r\n", initial},
      {"", "?\r\n", initial},
      {"s", "?\r\n", initial},
      {"S ", "?\r\n", initial},
      {"SS", "?\r\n", initial},
      {"E1", "?\r\n", initial},
      {"f=1234ABCD", "?\r\n", initial},
      {std::string("S\0", 2), "?\r\n", initial},
  };
  for (const Case& c : cases) {
    // A new device for each row, so that an accepted "F=" or "R=" cannot alter what later rows
    // start from.
    Device device(initial, Behaviour{});
    const Reply reply = device.handle(c.line);
    EXPECT_EQ(reply.bytes, c.reply) << "line '" << c.line << "'";
    EXPECT_FALSE(reply.hangUp) << "line '" << c.line << "'";
    EXPECT_EQ(device.state(), c.after) << "line '" << c.line << "'";
  }
}

// The item is 2 + 15 + 5 + 8 + 8 = 38 characters. The trailing comments count positions from 1,
// while substr counts from 0.
TEST(DeviceCommands, StatusShowsWhatTheCommandsSetAtTheFixedPositions) {
  Device device(DeviceState{}, Behaviour{});
  // Lower-case digits go in so that the check for upper case in the status means something.
  device.handle("F=0abcdef9Serial#1");
  device.handle("R=50255012.5");
  const std::string item = firstItem(device.handle("S"));
  // Must stop the test on a short item: substr throws when its start lies beyond the end.
  ASSERT_EQ(item.size(), 38u);
  EXPECT_EQ(item.substr(0, 2), "R=");
  EXPECT_EQ(item.substr(2, 15), "50255012.500000");  // positions 3..17
  EXPECT_EQ(item.substr(17, 5), "Hz F=");            // 18..22
  EXPECT_EQ(item.substr(22, 8), "0ABCDEF9");         // 23..30, upper case
  EXPECT_EQ(item.substr(30, 8), "Serial#1");         // 31..38
}

TEST(DeviceCommands, StoreReceivesTheCurrentStateAndItsFailureAnswersQuestionMark) {
  std::vector<DeviceState> stored;
  bool storeWorks = true;
  // The callback keeps a copy of each state it is given and reads storeWorks by reference, so the
  // test can make a later "E" fail on the same device.
  Device device(DeviceState{}, Behaviour{}, [&](const DeviceState& s) {
    stored.push_back(s);
    return storeWorks;
  });
  // Changes the state before "E", so a store that received the initial state would show up in
  // stored[0].
  device.handle("F=00000001ABC");
  EXPECT_EQ(device.handle("E").bytes, "OK\r\n");
  storeWorks = false;
  EXPECT_EQ(device.handle("E").bytes, "?\r\n");
  // Two entries, because the failing "E" reached the callback too; its false return is what turned
  // the reply into "?".
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0], stateWith(50'255'000'000'000, 1, "ABC     "));
}

TEST(SerialField, CutsOrPadsToEight) {
  EXPECT_EQ(serialField(""), "        ");
  EXPECT_EQ(serialField("SN1"), "SN1     ");
  EXPECT_EQ(serialField("SN000001"), "SN000001");
  EXPECT_EQ(serialField("SN0000012345"), "SN000001");
}

// The first "S" item under each layout option and fault that changes it.
TEST(StatusLayout, OptionsAndFaultsShapeTheFirstItem) {
  struct Case {
    const char* name;
    Behaviour behaviour;
    std::uint32_t word;
    std::string item;
  };
  // Applies one change to a default Behaviour and returns the result, so a row differs from
  // "plain" only in the field it names.
  auto with = [](auto change) {
    Behaviour b;
    change(b);
    return b;
  };
  // The offset is added modulo 2^32: word 0 with -1 shows FFFFFFFF, and word 1 with 2^32 + 2 shows
  // 00000003. The short reply loses ten of its 38 characters, which are the serial and the last
  // two word digits. The comma replaces the fourth serial character, so the length stays 38.
  const std::vector<Case> cases = {
      {"plain", Behaviour{}, 0x32F0B146, "R=50255000.000000Hz F=32F0B146SN000001"},
      {"no-serial", with([](Behaviour& b) { b.serialInStatus = false; }), 0x32F0B146,
       "R=50255000.000000Hz F=32F0B146"},
      {"offset +1", with([](Behaviour& b) { b.reportOffset = 1; }), 0x32F0B146,
       "R=50255000.000000Hz F=32F0B147SN000001"},
      {"offset -1 wraps", with([](Behaviour& b) { b.reportOffset = -1; }), 0,
       "R=50255000.000000Hz F=FFFFFFFFSN000001"},
      {"offset +1 wraps", with([](Behaviour& b) { b.reportOffset = 1; }), 0xFFFFFFFF,
       "R=50255000.000000Hz F=00000000SN000001"},
      {"offset beyond 32 bits", with([](Behaviour& b) { b.reportOffset = (1LL << 32) + 2; }), 1,
       "R=50255000.000000Hz F=00000003SN000001"},
      {"lowercase-word", with([](Behaviour& b) { b.faults.lowercaseWord = true; }), 0x32F0B146,
       "R=50255000.000000Hz F=32f0b146SN000001"},
      {"short-reply", with([](Behaviour& b) { b.faults.shortReply = true; }), 0x32F0B146,
       "R=50255000.000000Hz F=32F0B1"},
      {"comma-in-status", with([](Behaviour& b) { b.faults.commaInStatus = true; }), 0x32F0B146,
       "R=50255000.000000Hz F=32F0B146SN0,0001"},
  };
  for (const Case& c : cases) {
    Device device(stateWith(50'255'000'000'000, c.word, "SN000001"), c.behaviour);
    const Reply reply = device.handle("S");
    EXPECT_EQ(reply.bytes, c.item + "\r\n" + std::string(kTail)) << c.name;
    // Reporting differently never changes what the device holds.
    EXPECT_EQ(device.state().word, c.word) << c.name;
  }
}

// A refused "F=bad" carries the extra item as well, yet leaves the word at 0x10 from the line
// before.
TEST(Faults, ExtraItemFollowsEveryFrequencyReplyOnly) {
  Behaviour behaviour;
  behaviour.faults.extraItem = true;
  Device device(DeviceState{}, behaviour);
  EXPECT_EQ(device.handle("F=00000010SN").bytes, "OK,EXTRA\r\n");
  EXPECT_EQ(device.handle("F=bad").bytes, "?,EXTRA\r\n");
  EXPECT_EQ(device.handle("E").bytes, "OK\r\n");
  EXPECT_EQ(device.state().word, 0x10u);
}

TEST(Faults, SilentDeviceNeitherAnswersNorActs) {
  Behaviour behaviour;
  behaviour.faults.silent = true;
  Device device(DeviceState{}, behaviour);
  for (const char* line : {"S", "F=00000001", "R=1", "E", "junk"}) {
    const Reply reply = device.handle(line);
    EXPECT_EQ(reply.bytes, "") << line;
    EXPECT_FALSE(reply.hangUp) << line;
  }
  // Both "F=00000001" and "R=1" would have changed the state had they been carried out quietly.
  EXPECT_EQ(device.state(), DeviceState{});
}

// With a limit of 2, "junk" and the first "F=" use up the answers. The third line is not only
// unanswered but also ignored, so the word stays 2 and does not become 3.
TEST(Faults, SilentAfterAnswersTheFirstCommandsOnly) {
  Behaviour behaviour;
  behaviour.faults.silentAfter = 2;
  Device device(DeviceState{}, behaviour);
  EXPECT_EQ(device.handle("junk").bytes, "?\r\n");  // unknown lines count too
  EXPECT_EQ(device.handle("F=00000002").bytes, "OK\r\n");
  EXPECT_EQ(device.handle("F=00000003").bytes, "");
  EXPECT_EQ(device.handle("S").bytes, "");
  EXPECT_EQ(device.state().word, 2u);
}

// The reply that reaches the count is still complete; the hang-up mark travels with it, to take
// effect after its bytes.
TEST(Faults, HangupAfterComesWithTheNthReply) {
  Behaviour behaviour;
  behaviour.faults.hangupAfter = 2;
  Device device(DeviceState{}, behaviour);
  const Reply first = device.handle("S");
  EXPECT_FALSE(first.hangUp);
  const Reply second = device.handle("F=00000002");
  EXPECT_EQ(second.bytes, "OK\r\n");
  EXPECT_TRUE(second.hangUp);
}

TEST(Faults, HangupAfterZeroHangsUpOnTheFirstCommandUnanswered) {
  Behaviour behaviour;
  behaviour.faults.hangupAfter = 0;
  Device device(DeviceState{}, behaviour);
  const Reply reply = device.handle("F=00000002");
  EXPECT_EQ(reply.bytes, "");
  EXPECT_TRUE(reply.hangUp);
  // The word still has its default, so the command was dropped and not just left unanswered.
  EXPECT_EQ(device.state().word, DeviceState{}.word);
}

TEST(Faults, HangupMidReplyCutsTheFirstStatusOnly) {
  Behaviour behaviour;
  behaviour.faults.hangupMidReply = true;
  Device device(DeviceState{}, behaviour);
  EXPECT_EQ(device.handle("F=00000002").bytes, "OK\r\n");  // other commands as usual
  const Reply status = device.handle("S");
  // Ten characters: "R=" and the eight integer digits, cut just before the decimal point.
  EXPECT_EQ(status.bytes, "R=50255000");
  EXPECT_TRUE(status.hangUp);
}

TEST(Faults, GarbageJoinsTheFrontOfEveryReply) {
  Behaviour behaviour;
  behaviour.faults.garbage = true;
  Device noisy(DeviceState{}, behaviour);
  // Receives the same lines in the same order as the noisy device, so both hold the same state and
  // the last "S" shows word 1 on each.
  Device plain(DeviceState{}, Behaviour{});
  std::vector<std::string> prefixes;
  for (const char* line : {"S", "F=00000001", "R=x", "E", "junk", "S"}) {
    const Reply clean = plain.handle(line);
    const Reply reply = noisy.handle(line);
    // Checked before the substr calls, which rely on the reply being at least as long as the
    // prefix.
    ASSERT_EQ(reply.bytes.size(), kGarbageLength + clean.bytes.size()) << line;
    EXPECT_EQ(reply.bytes.substr(kGarbageLength), clean.bytes) << line;
    const std::string prefix = reply.bytes.substr(0, kGarbageLength);
    // Printable and no terminator, blank or quote: the bytes join the item.
    for (char c : prefix) {
      EXPECT_TRUE(c > ' ' && c <= '~' && c != ',' && c != '"') << "byte " << int(c);
    }
    prefixes.push_back(prefix);
  }
  EXPECT_EQ(prefixes[0], "#$%");
  // The garbage varies from reply to reply, so a reader cannot pass by stripping one constant
  // prefix.
  EXPECT_NE(prefixes[0], prefixes[1]);
}

// The earlier "F=" does not use up the fault. The first "S" yields the flood mark with no bytes,
// and the second "S" is back to normal.
TEST(Faults, FloodTakesTheFirstStatusOnly) {
  Behaviour behaviour;
  behaviour.faults.flood = true;
  Device device(DeviceState{}, behaviour);
  const Reply word = device.handle("F=00000002");
  EXPECT_EQ(word.bytes, "OK\r\n");
  EXPECT_FALSE(word.flood);
  const Reply status = device.handle("S");
  EXPECT_TRUE(status.flood);
  EXPECT_EQ(status.bytes, "");
  EXPECT_FALSE(status.hangUp);
  EXPECT_FALSE(device.handle("S").flood);
  // The flood byte keeps to the same character limits as the garbage bytes.
  EXPECT_TRUE(kFloodByte > ' ' && kFloodByte <= '~' && kFloodByte != ',' && kFloodByte != '"');
}

// The delay is a value beside the bytes, which stay identical to those of a device without the
// fault.
TEST(Faults, DribbleSpacesTheCharactersOfEveryReply) {
  Behaviour behaviour;
  behaviour.faults.dribbleMs = 1900;
  Device slow(DeviceState{}, behaviour);
  Device plain(DeviceState{}, Behaviour{});
  for (const char* line : {"S", "F=00000001", "junk"}) {
    const Reply reply = slow.handle(line);
    EXPECT_EQ(reply.characterGap.count(), 1900) << line;
    EXPECT_EQ(reply.bytes, plain.handle(line).bytes) << line;
  }
  EXPECT_EQ(plain.handle("S").characterGap.count(), 0);
}

TEST(DeviceCommands, AnyBytesGetAWellFormedAnswer) {
  // Fixed seed: the same lines every run.
  std::mt19937 random(5680);
  Device device(DeviceState{}, Behaviour{});
  // Starts that steer many lines into the real commands; purely random bytes would seldom form
  // "F=" plus eight hex digits.
  const std::string prefixes[] = {"", "S", "F=", "R=", "E", "F=0123abcd"};
  // One device takes all 2000 lines, so accepted ones pile up their changes. Plain remainders of
  // mt19937, whose sequence the standard fixes, give the same lines on every library.
  for (int round = 0; round < 2000; ++round) {
    std::string line = prefixes[random() % std::size(prefixes)];
    const std::size_t length = random() % 24;
    for (std::size_t i = 0; i < length; ++i) {
      // Lines reach the device without CR and LF (LineAssembler).
      const auto c = static_cast<char>(random() % 256);
      line += (c == '\r' || c == '\n') ? 'x' : c;
    }
    const Reply reply = device.handle(line);
    EXPECT_FALSE(reply.hangUp);
    // A bare "S" can come up, for instance from prefix "S" with length 0, and its status reply is
    // neither "OK" nor "?".
    if (line == "S") continue;
    EXPECT_TRUE(reply.bytes == "OK\r\n" || reply.bytes == "?\r\n") << reply.bytes;
  }
  // Whatever was taken, the status reply keeps its layout.
  const std::string item = firstItem(device.handle("S"));
  // The serial may hold odd bytes by now, but no CR, so firstItem still cuts at the end of the
  // item.
  EXPECT_EQ(item.size(), 38u);
  EXPECT_EQ(item.substr(17, 5), "Hz F=");
  EXPECT_EQ(item[10], '.');
}

}  // namespace
}  // namespace sim
