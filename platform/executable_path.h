#pragma once
// Where the running program's own executable is.

#include <string>

namespace platform {

/// The absolute path of the running program's executable file, symbolic
/// links followed; empty when the system does not say. For deciding whether
/// the program runs from its build tree, never for opening files by.
std::string executablePath();

}  // namespace platform
