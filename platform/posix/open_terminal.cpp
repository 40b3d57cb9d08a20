/*
 * Supplies the POSIX terminal as the console, on descriptors 0 and 1.
 */
#include "platform/terminal.h"

#include "platform/posix/posix_terminal.h"

namespace platform {

std::unique_ptr<Console> openTerminal() { return std::make_unique<PosixTerminal>(); }

}  // namespace platform
