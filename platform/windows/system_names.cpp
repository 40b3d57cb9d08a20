/*
 * Supplies fixed strings for Windows as views of literals, valid throughout the run.
 */
#include "platform/system_names.h"

namespace platform {

std::string_view examplePortName() { return "COM5"; }

std::string_view manualName() { return "manual.txt"; }

}  // namespace platform
