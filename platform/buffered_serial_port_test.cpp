/*
 * Checks how readByte deals with blocks, closing, failures and timeouts, using a port whose blocks
 * are scripted. Nothing waits: receive answers at once from the script and notes whether it was
 * given a limit, and the receives counter shows when readByte went back for another block.
 */
#include "platform/buffered_serial_port.h"

#include <climits>
#include <cstring>
#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "platform/serial_port_test_support.h"

namespace platform {
namespace {

using std::chrono::milliseconds;

/// A port whose receive gives the scripted blocks, then times out, and
/// records the deadlines it was given.
class ScriptedPort final : public BufferedSerialPort {
 public:
  std::deque<std::string> blocks;
  bool open = true;
  int receives = 0;
  bool lastWithoutLimit = false;

  WriteResult write(std::string_view) override { return {true, {}}; }
  void close() override { open = false; }

 private:
  bool isOpen() const override { return open; }
  ReadResult receive(unsigned char* buffer, std::size_t size, Clock::time_point deadline,
                     std::size_t& count) override {
    ++receives;
    lastWithoutLimit = deadline == kNoDeadline;
    if (blocks.empty()) return {ReadResult::Kind::TimedOut, 0, {}};
    // The marker is not removed, so each later receive fails again.
    if (blocks.front() == "hang-up") return {ReadResult::Kind::Failed, 0, "hang-up"};
    const std::string block = blocks.front();
    blocks.pop_front();
    EXPECT_LE(block.size(), size);
    std::memcpy(buffer, block.data(), block.size());
    count = block.size();
    // The 0 is ignored: readByte takes its byte from the buffer.
    return {ReadResult::Kind::Byte, 0, {}};
  }
};

TEST(BufferedSerialPort, HandsOutEachBlockByteByByteBeforeReadingAgain) {
  ScriptedPort port;
  // The length 2 is given because the constructor would otherwise stop at the zero byte.
  port.blocks = {"0\r\n", std::string("\xff\x00", 2)};
  EXPECT_EQ(readBytes(port, 2), "0\r");
  EXPECT_EQ(port.receives, 1);
  // The \n is left from the first block, and the next two bytes need a second receive. The third
  // finds no block, so readBytes stops short of 10.
  EXPECT_EQ(readBytes(port, 10), std::string("\n\xff\x00", 3));
  EXPECT_EQ(port.receives, 3) << "one for the second block, one that timed out";
  EXPECT_EQ(port.readByte(milliseconds(5)).kind, ReadResult::Kind::TimedOut);
}

TEST(BufferedSerialPort, BytesReceivedBeforeAFailureOrACloseComeFirst) {
  ScriptedPort port;
  port.blocks = {"ab", "hang-up"};
  EXPECT_EQ(readBytes(port, 1), "a");
  // The b is already buffered, so it outlives the close, and the hang-up block is never reached.
  port.close();
  EXPECT_EQ(port.readByte(milliseconds(5)).byte, 'b');
  const ReadResult closed = port.readByte(milliseconds(5));
  EXPECT_EQ(closed.kind, ReadResult::Kind::Failed);
  EXPECT_EQ(closed.reason, "port closed");
  EXPECT_EQ(port.receives, 1) << "a closed port is not read";

  ScriptedPort hungUp;
  hungUp.blocks = {"hang-up"};
  const ReadResult failed = hungUp.readByte(milliseconds(5));
  EXPECT_EQ(failed.kind, ReadResult::Kind::Failed);
  EXPECT_EQ(failed.reason, "hang-up");
}

TEST(BufferedSerialPort, TimeoutsFromIntMaxUpWaitWithoutLimit) {
  struct Case {
    milliseconds timeout;
    bool withoutLimit;
  };
  // INT_MAX - 1 is the longest timeout that still gets a deadline.
  for (const Case& c : {Case{milliseconds(0), false}, Case{milliseconds(1000), false},
                        Case{milliseconds(INT_MAX - 1), false}, Case{milliseconds(INT_MAX), true},
                        Case{milliseconds::max(), true}}) {
    ScriptedPort port;
    port.readByte(c.timeout);
    EXPECT_EQ(port.lastWithoutLimit, c.withoutLimit) << c.timeout.count();
  }
}

}  // namespace
}  // namespace platform
