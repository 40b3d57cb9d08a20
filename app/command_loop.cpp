#include "app/command_loop.h"

#include <array>
#include <span>

#include "app/screens.h"
#include "link/entry_commands.h"
#include "link/device_io.h"
#include "link/program_end.h"
#include "link/session.h"
#include "link/status.h"
#include "link/tuning.h"
#include "platform/key_decoder.h"

namespace app {
namespace {

using devicelink::Session;

// Wraps an operation that returns nothing into the function type KeyRow holds. The operation is a
// template argument, so a plain function pointer is enough.
template <void (*Operation)(Session&)>
After run(Session& session) {
  Operation(session);
  return After::Continue;
}

template <int Size, devicelink::StepDirection Direction>
After stepBy(Session& session) {
  devicelink::step(session, Size, Direction);
  return After::Continue;
}

After help(Session& session) {
  showHelp(session.console);
  devicelink::queryStatus(session);
  return After::Continue;
}

After clear(Session& session) {
  session.console.clearScreen();
  devicelink::queryStatus(session);
  return After::Continue;
}

After quitKey(Session& session) {
  quit(session);
  return After::Quit;
}

constexpr auto Up = devicelink::StepDirection::Up;
constexpr auto Down = devicelink::StepDirection::Down;

// Tested in this order; no key stands in two rows. The echo of a row is its
// key: the capital letter, also when the small one was typed. The last field
// places the key in the help screen's summary, which is drawn from here.
constexpr auto kKeyTable = std::to_array<KeyRow>({
    {"E", "e", run<devicelink::storeInEeprom>, {"  Put in EEPROM", 0, 27}},
    {"F", "f", run<devicelink::enterOutputFrequency>, {"  Frequency Out", 1, 5}},
    {"R", "r", run<devicelink::enterReferenceFrequency>, {"  Reference Freq", 1, 29}},
    {"S", "s", run<devicelink::queryStatus>, {"  Read Parameters", 2, 7}},
    {"N", "n", run<devicelink::enterSerialNumber>, {"  Serial Number", 2, 31}},
    {"M", "m", run<devicelink::editMultiplier>, {"  DEC/INC Multiplier", 4, 59}},
    {"?", "/", help, {" Help", 4, 11}},
    {"C", "c", clear, {"  Clear Screen", 3, 33}},
    {"+", "", stepBy<4096, Up>, {"  INC 4096", 0, 69}},
    {"=", "", stepBy<256, Up>, {"  INC 256", 1, 70}},
    {"}", "", stepBy<16, Up>, {"  INC 16", 2, 71}},
    {"]", "", stepBy<1, Up>, {"  INC 1", 3, 72}},
    {"_", "", stepBy<4096, Down>, {"  DEC 4096", 0, 55}},
    {"-", "", stepBy<256, Down>, {"  DEC 256", 1, 56}},
    {"{", "", stepBy<16, Down>, {"  DEC 16", 2, 57}},
    {"[", "", stepBy<1, Down>, {"  DEC 1", 3, 58}},
    {"B", "b", run<devicelink::setBinaryFrequency>, {"  Binary 2^23", 3, 9}},
    {"Q", "q", quitKey, {"  Quit Program", 0, 3}},
});

}  // namespace

// The array has static storage, so the span stays valid for the whole run.
std::span<const KeyRow> keyTable() { return kKeyTable; }

bool dispatchKey(Session& session, std::string_view keyText) {
  if (platform::pastedText(keyText)) {
    // A paste holds letters that are keys here ("see the lab notes" would
    // write the EEPROM thrice): none of it is taken.
    session.console.moveToColumn(2);
    session.console.write(kPasteRefused);
    session.console.endLine();
    return true;
  }
  for (const KeyRow& row : kKeyTable) {
    if (keyText != row.key && (row.alternate.empty() || keyText != row.alternate)) continue;
    session.console.write(row.key);
    return row.action(session) == After::Continue;
  }
  return true;
}

void quit(Session& session) {
  session.configFile.reset();
  devicelink::closeDeviceLink(session);
  session.console.setForeground(15);
  // Nothing is written after the colour change, so it is pushed out here.
  session.console.flush();
}

void commandLoop(Session& session) {
  platform::Console& console = session.console;
  for (;;) {
    // Repeated before each poll, because the previous operation may have left the cursor
    // elsewhere.
    console.moveToColumn(1);
    platform::KeyPoll poll = console.pollKey();
    switch (poll.kind) {
      case platform::KeyPoll::Kind::Nothing:
        // The idle step: wait for the next key without using the CPU.
        console.waitForKey();
        continue;
      case platform::KeyPoll::Kind::EndOfInput:
        devicelink::endOfInput();
      case platform::KeyPoll::Kind::Key:
        break;
    }
    if (!dispatchKey(session, poll.text)) return;
  }
}

}  // namespace app

