#pragma once
// The command loop: single keys, echoed in column 1, each running one
// operation to its end.

#include <string_view>

namespace devicelink {
struct Session;
}

namespace app {

/// Polls the keyboard until the quit key; blocks (no CPU) while no key is
/// waiting. Returns after the quit key's steps have run.
void commandLoop(devicelink::Session& session);

/// The quit key's steps after its echo: the configuration file closed, then
/// DeviceLink, then foreground colour 15.
void quit(devicelink::Session& session);

/// Runs the row of the key table that `keyText` matches, echo first. False
/// when that row was the quit key; true otherwise (also for no match).
bool dispatchKey(devicelink::Session& session, std::string_view keyText);

}  // namespace app
