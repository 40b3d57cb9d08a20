#pragma once
// `calc EXPR`: the number entry as a calculator, with no device and no
// configuration file.

#include <cstddef>
#include <ostream>
#include <string>

namespace app {

/// What the words print is held back until the line has run to its end up
/// to this many bytes; a line that prints more writes it as it goes.
inline constexpr std::size_t kCalculatorHeldOutput = 1 << 20;

/// Runs EXPR with 0 on the stack (REF gives 0: no device was asked). Once
/// the line has run to its end, what the words printed goes to `out`, then
/// the top of the stack as NumberText with 15 digits: status 0. BYE and
/// STOP: what was printed, no top of stack, status 0. A failed line: what
/// was printed, then its message, on `err`, status 1; `out` gets nothing.
/// Output that could not be written: kExitOutputLost.
int runCalculator(const std::string& expression, std::ostream& out, std::ostream& err);

}  // namespace app
