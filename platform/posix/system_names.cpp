/*
 * Supplies fixed wording for this platform as views of string literals, which stay valid
 * throughout the run.
 */
#include "platform/system_names.h"

namespace platform {

std::string_view examplePortName() { return "/dev/ttyUSB0"; }

std::string_view manualName() { return "fe5680a(1)"; }

}  // namespace platform
