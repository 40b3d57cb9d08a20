#pragma once
// Exit statuses of command mode. A fatal error ends with its error number
// ("Error N at pgm-ctr: ..."), as in the interactive program.

#include "link/program_end.h"

namespace app {

inline constexpr int kExitDone = 0;
/// A refusal (out of range, a text that would break framing) or a line that
/// ended in a restart message: nothing more was sent. The link's refusals
/// end the program with this status themselves.
inline constexpr int kExitRefused = devicelink::kRefusedStatus;
/// The command line was wrong; nothing was opened.
inline constexpr int kExitUsage = 2;
/// Standard output (or the screen) went away, as under "| head -1": the
/// status a shell reports for a program that SIGPIPE ended, as pipelines
/// expect, although the program ended the normal way (SIGPIPE is ignored).
/// SIGPIPE is 13 on Linux; Windows has none, and gives the same status.
inline constexpr int kExitOutputLost = 128 + 13;

}  // namespace app
