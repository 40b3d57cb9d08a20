#pragma once
// The program-wide state that lasts from one key to the next.
//
// Operations take the session and, as parameters, what their key gives them
// (a target frequency, a step size); each module's header says which
// session values it writes and which it reads.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "link/device_link.h"
#include "link/session_log.h"
#include "platform/console.h"

namespace numentry {
class EntryConsole;
class NumberEntry;
}  // namespace numentry

namespace devicelink {

/// The device as the last status query reported it.
struct DeviceState {
  std::string StatusText;        ///< first item of the "S" reply, whole
  double ReferenceFrequency = 0;  ///< Hz; key R sets it until the next query
  std::string ReportedWordText;  ///< positions 23-30 of StatusText
  std::string SerialNumberText;  ///< positions 31-38; key N replaces it
  double OutputFrequency = 0;    ///< Hz, from the reported word
  std::string ShownWordText;     ///< the word recomputed from OutputFrequency
  std::string SecondItemText;    ///< the reply's second item; never shown
  /// When the reply these values come from was read (UTC), for the times
  /// command mode prints.
  std::chrono::system_clock::time_point QueryTime{};
};

/// What the tuning keys keep between presses.
struct TuningState {
  float IncDecMultiplier = 1;  ///< key M
};

/// How the operations report to the one who started them.
enum class Reporting {
  /// The keys: every status query writes its status line, and a refused
  /// change writes its message line and queries the status.
  Screen,
  /// Command mode: no status lines (the command prints the last status
  /// itself), and a refused change writes its message line and ends the
  /// program with kRefusedStatus, nothing more sent.
  Command,
};

struct Session {
  Session(platform::Console& screen, numentry::EntryConsole& entryScreen,
          numentry::NumberEntry& numberEntry)
      : console(screen), entryConsole(entryScreen), entry(numberEntry) {}

  platform::Console& console;
  numentry::EntryConsole& entryConsole;
  numentry::NumberEntry& entry;

  DeviceState device;
  TuningState tuning;
  Reporting reporting = Reporting::Screen;

  /// Open from start-up until quit, although nothing is read after start-up.
  std::unique_ptr<FileItemSource> configFile;
  std::unique_ptr<DeviceLink> link;
  /// --log: every line sent and every reply item received; null without.
  std::unique_ptr<SessionLog> log;

  /// --dry-run: set, a change is handed here instead of being sent, and the
  /// program then ends with the exit status it gives. Empty: changes are sent.
  std::function<int(std::string_view command)> dryRun;
};

}  // namespace devicelink
