#include "app/command_loop.h"

#include <array>

#include "app/screens.h"
#include "link/entry_commands.h"
#include "link/device_io.h"
#include "link/program_end.h"
#include "link/session.h"
#include "link/status.h"
#include "link/tuning.h"

namespace app {
namespace {

using devicelink::Session;

enum class After { Continue, Quit };

struct KeyRow {
  std::string_view key;
  std::string_view alternate;  ///< empty: none
  std::string_view echo;
  After (*action)(Session&);
};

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

// Tested in this order; no key stands in two rows.
constexpr std::array<KeyRow, 18> kKeyTable{{
    {"E", "e", "E", run<devicelink::storeInEeprom>},
    {"F", "f", "F", run<devicelink::enterOutputFrequency>},
    {"R", "r", "R", run<devicelink::enterReferenceFrequency>},
    {"S", "s", "S", run<devicelink::queryStatus>},
    {"N", "n", "N", run<devicelink::enterSerialNumber>},
    {"M", "m", "M", run<devicelink::editMultiplier>},
    {"?", "/", "?", help},
    {"C", "c", "C", clear},
    {"+", "", "+", stepBy<4096, Up>},
    {"=", "", "=", stepBy<256, Up>},
    {"}", "", "}", stepBy<16, Up>},
    {"]", "", "]", stepBy<1, Up>},
    {"_", "", "_", stepBy<4096, Down>},
    {"-", "", "-", stepBy<256, Down>},
    {"{", "", "{", stepBy<16, Down>},
    {"[", "", "[", stepBy<1, Down>},
    {"B", "b", "B", run<devicelink::setBinaryFrequency>},
    {"Q", "q", "Q", quitKey},
}};

}  // namespace

bool dispatchKey(Session& session, std::string_view keyText) {
  for (const KeyRow& row : kKeyTable) {
    if (keyText != row.key && (row.alternate.empty() || keyText != row.alternate)) continue;
    session.console.write(row.echo);
    return row.action(session) == After::Continue;
  }
  return true;
}

void quit(Session& session) {
  session.configFile.reset();
  devicelink::closeDeviceLink(session);
  session.console.setForeground(15);
  session.console.flush();
}

void commandLoop(Session& session) {
  platform::Console& console = session.console;
  for (;;) {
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

