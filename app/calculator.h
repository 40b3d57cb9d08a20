#pragma once
// `calc EXPR`: the number entry as a calculator, with no device and no
// configuration file.

#include <ostream>
#include <string>

namespace app {

/// Runs EXPR with 0 on the stack (REF gives 0: no device was asked). What
/// the words print goes to `out`, then the top of the stack as NumberText
/// with 15 digits. A failed line: its message on `err`, status 1. BYE and
/// STOP: status 0, no top of stack. Otherwise status 0.
int runCalculator(const std::string& expression, std::ostream& out, std::ostream& err);

}  // namespace app
