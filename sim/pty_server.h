#pragma once
// Puts a Device on a pseudo-terminal: the program under test opens the
// terminal's slave side through a symbolic link, as it would a serial port.

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "sim/device.h"

namespace sim {

struct ServerSettings {
  std::string linkPath;
  std::optional<std::string> logPath;  ///< append every command line here
  bool pace = false;                   ///< 1/960 s per character, both ways
  std::chrono::milliseconds replyDelay{0};
};

/// Told the slave's path once the link is made; false when whoever waits for
/// the simulator cannot be told, and it should not go on.
using ReadyNotice = std::function<bool(const std::string& terminalPath)>;

/// Opens the pseudo-terminal, holds its slave side open in raw mode (so the
/// program may close and reopen its side freely), creates the link last and
/// then calls `ready`.
///
/// Then serves command lines until SIGTERM, SIGINT or SIGHUP, or until the
/// device asks for a hang-up (the reply already sent has then been read by
/// the other side, or 2 s have passed). Either way the link is removed, the
/// terminal closed and 0 returned. Returns 1 with a message on `err` when
/// something cannot be set up or the terminal fails.
///
/// Installs handlers for SIGTERM, SIGINT and SIGHUP and ignores SIGPIPE, for
/// the whole process; meant to be called once, from main.
int serve(const ServerSettings& settings, Device& device, const ReadyNotice& ready,
          std::ostream& err);

}  // namespace sim
