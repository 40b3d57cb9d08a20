// The key table, row by row: each key and its alternate echo the key, run
// their operation and send the device what that operation sends; a key that
// stands in no row does nothing at all.

#include "app/command_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/screens.h"
#include "link/entry_console_adapter.h"
#include "link/device_link.h"
#include "link/fake_device_port.h"
#include "link/session.h"
#include "platform/key_decoder.h"
#include "link/status.h"
#include "numentry/number_entry.h"
#include "platform/fake_console.h"

namespace app {
namespace {

// The link's port, handing everything to a fake device that outlives the
// link, so that what the device got can be read after the quit key.
class PortToDevice : public platform::SerialPort {
 public:
  PortToDevice(devicelink::FakeDevicePort& device, int& closes) : device_(device), closes_(closes) {}
  platform::WriteResult write(std::string_view bytes) override { return device_.write(bytes); }
  platform::ReadResult readByte(std::chrono::milliseconds limit) override {
    return device_.readByte(limit);
  }
  void close() override { ++closes_; }

 private:
  devicelink::FakeDevicePort& device_;
  int& closes_;
};

// A session over the fake device that has queried once, as after start-up;
// what that query put on the line and the screen is forgotten.
struct Bench {
  Bench() : entryConsole(screen), entry(entryConsole), session(screen, entryConsole, entry) {
    session.link = std::make_unique<devicelink::DeviceLink>(
        std::make_unique<PortToDevice>(device, closes), std::string(), [this] { return device.now; });
    devicelink::queryStatus(session);
    device.lines.clear();
    screen.clearTranscript();
  }

  platform::FakeConsole screen;
  devicelink::EntryConsoleAdapter entryConsole;
  numentry::NumberEntry entry;
  devicelink::Session session;
  devicelink::FakeDevicePort device;
  int closes = 0;
};

// The device starts at word 32F0B146, serial SN000001, reference 50255000 Hz.
constexpr const char* kSerial = "SN000001";

struct KeyCase {
  std::string typed;               ///< the line an entry key reads; empty: none
  std::vector<std::string> sent;   ///< every line the device receives
  std::vector<std::string> shows;  ///< texts the operation writes
  float multiplier = 1;            ///< IncDecMultiplier afterwards
  bool quits = false;
};

std::string frequency(const std::string& word) { return "F=" + word + kSerial; }

// By the row's key; the alternate must do exactly the same.
const std::map<std::string, KeyCase>& keyCases() {
  static const std::map<std::string, KeyCase> cases = {
      {"E", {"", {"E", "S"}, {}}},
      {"F", {"8388608", {frequency("2ABB5362"), "S"}, {"Decimal Output Frequency "}}},
      {"R", {"50255050", {"R=50255050.000000", "S"}, {"Decimal Reference Frequency "}}},
      {"S", {"", {"S"}, {}}},
      {"N", {"SN999999", {"F=32F0B146SN999999", "S"}, {"The Serial Number "}}},
      {"M", {"2", {"S"}, {"Inc/Dec Multiplyer"}, 2}},
      {"?", {"", {"S"}, helpLines()}},
      {"C", {"", {"S"}, {"{CLS}"}}},
      {"+", {"", {frequency("32F0C146"), "S"}, {}}},
      {"=", {"", {frequency("32F0B246"), "S"}, {}}},
      {"}", {"", {frequency("32F0B156"), "S"}, {}}},
      {"]", {"", {frequency("32F0B147"), "S"}, {}}},
      {"_", {"", {frequency("32F0A146"), "S"}, {}}},
      {"-", {"", {frequency("32F0B046"), "S"}, {}}},
      {"{", {"", {frequency("32F0B136"), "S"}, {}}},
      {"[", {"", {frequency("32F0B145"), "S"}, {}}},
      {"B", {"", {frequency("2ABB5362"), "S"}, {}}},
      {"Q", {"", {}, {"{FG 15}"}, 1, true}},
  };
  return cases;
}

void expectRowRuns(const KeyRow& row, std::string_view keyText, const KeyCase& c) {
  SCOPED_TRACE("key \"" + std::string(keyText) + "\"");
  Bench bench;
  if (!c.typed.empty()) bench.screen.typeLine(c.typed);
  const bool goesOn = dispatchKey(bench.session, keyText);

  EXPECT_EQ(goesOn, !c.quits);
  EXPECT_EQ(bench.device.lines, c.sent);
  const std::string& drawn = bench.screen.transcript();
  EXPECT_TRUE(drawn.starts_with(row.key)) << "the echo is the row's key: \"" << drawn << "\"";
  for (const std::string& text : c.shows) EXPECT_NE(drawn.find(text), std::string::npos) << text << "\n" << drawn;
  EXPECT_EQ(bench.session.tuning.IncDecMultiplier, c.multiplier);
  EXPECT_EQ(bench.session.link == nullptr, c.quits) << "only the quit key closes the link";
  EXPECT_EQ(bench.closes, c.quits ? 1 : 0);
  EXPECT_EQ(bench.screen.keysLeft(), 0u) << "the typed line was not all taken";
  if (!c.sent.empty() && c.sent.back() == "S") {
    // Every key that reaches the device ends with the status line.
    EXPECT_TRUE(drawn.ends_with(" hex\n")) << drawn;
  }
}

TEST(KeyTable, EveryRowEchoesItsKeyAndRunsItsOperation) {
  std::set<std::string> rows;
  for (const KeyRow& row : keyTable()) {
    const auto found = keyCases().find(std::string(row.key));
    if (found == keyCases().end()) {
      ADD_FAILURE() << "key \"" << row.key << "\" has a row but no case here";
      continue;
    }
    EXPECT_TRUE(rows.emplace(row.key).second) << "key \"" << row.key << "\" stands in two rows";
    expectRowRuns(row, row.key, found->second);
    if (!row.alternate.empty()) {
      EXPECT_TRUE(rows.emplace(row.alternate).second)
          << "key \"" << row.alternate << "\" stands in two rows";
      expectRowRuns(row, row.alternate, found->second);
    }
  }
  for (const auto& [key, c] : keyCases()) {
    EXPECT_TRUE(rows.contains(key)) << "a case for key \"" << key << "\", which has no row";
  }
}

// The step keys set their size anew: "+" then "[" is 4096 up, then 1 down.
TEST(KeyTable, NoStepSizeCarriesOver) {
  Bench bench;
  EXPECT_TRUE(dispatchKey(bench.session, "+"));
  EXPECT_TRUE(dispatchKey(bench.session, "["));
  EXPECT_EQ(bench.device.lines,
            (std::vector<std::string>{frequency("32F0C146"), "S", frequency("32F0C145"), "S"}));
}

TEST(KeyTable, KeysInNoRowDoNothing) {
  const std::string nul(1, '\0');
  for (const std::string& key :
       {std::string(), nul + ";" /* F1 */, nul + "H" /* Up */, nul, std::string("x"),
        std::string("p"), std::string("EE"), std::string("Q "), std::string(" Q"), std::string("?/"),
        std::string("\r"), std::string("\x1b"), std::string("\x03"), std::string("\xc3\x89"),
        std::string("e\n")}) {
    Bench bench;
    bench.screen.typeLine("5");  // would be read by an entry key
    EXPECT_TRUE(dispatchKey(bench.session, key)) << key.size();
    EXPECT_EQ(bench.screen.transcript(), "") << key.size();
    EXPECT_TRUE(bench.device.lines.empty()) << key.size();
    EXPECT_EQ(bench.screen.keysLeft(), 2u) << key.size();
    EXPECT_NE(bench.session.link, nullptr);
    EXPECT_EQ(bench.closes, 0);
  }
}

// A paste in the command loop is dropped whole with one message line,
// whatever keys it holds; nothing reaches the device, nothing is read.
TEST(KeyTable, APasteRunsNoKeyAndSaysSo) {
  for (const std::string& pasted :
       {std::string("see the lab notes: keep it at 10 MHz"), std::string("Q"), std::string("F5\r"),
        std::string()}) {
    Bench bench;
    bench.screen.typeLine("5");  // would be read by an entry key
    EXPECT_TRUE(dispatchKey(bench.session, platform::pasteKey(pasted))) << pasted;
    EXPECT_EQ(bench.screen.transcript(), "{COL 2}" + std::string(kPasteRefused) + "\n") << pasted;
    EXPECT_TRUE(bench.device.lines.empty()) << pasted;
    EXPECT_EQ(bench.screen.keysLeft(), 2u) << pasted;
    EXPECT_NE(bench.session.link, nullptr);
  }
}

}  // namespace
}  // namespace app
