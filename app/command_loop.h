#pragma once
// The command loop: single keys, echoed in column 1, each running one
// operation to its end.

#include <span>
#include <string_view>

namespace devicelink {
struct Session;
}

namespace app {

/// What the loop does after a key's operation.
enum class After { Continue, Quit };

/// Where a key stands in the help screen's command summary: the key, then
/// `label` (which begins with the blanks between them), with the key in
/// `column` of the summary's line `line` (0 to 4).
struct HelpEntry {
  std::string_view label;
  int line;
  int column;
};

/// One row of the key table. The echo is `key` itself.
struct KeyRow {
  std::string_view key;
  std::string_view alternate;  ///< empty: none
  After (*action)(devicelink::Session&);
  HelpEntry help;
};

/// The key table, in the order of testing; no key stands in two rows.
std::span<const KeyRow> keyTable();

/// Polls the keyboard until the quit key; blocks (no CPU) while no key is
/// waiting. Returns after the quit key's steps have run.
void commandLoop(devicelink::Session& session);

/// The quit key's steps after its echo: the configuration file closed, then
/// DeviceLink, then foreground colour 15.
void quit(devicelink::Session& session);

/// Runs the row of the key table that `keyText` matches, echo first. False
/// when that row was the quit key; true otherwise (also for no match). A
/// paste key (platform::pasteKey) runs nothing: kPasteRefused on a line of
/// its own.
bool dispatchKey(devicelink::Session& session, std::string_view keyText);

}  // namespace app
