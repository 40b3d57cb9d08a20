#pragma once
// The program's command line as UTF-8 text, whatever the system hands over.

#include <string>
#include <vector>

namespace platform {

/// The arguments after the program's name, as UTF-8. POSIX: argv as it is
/// (the bytes the shell gave). Windows: the command line as UTF-16, split
/// as Windows programs split it, so that a name outside the code page
/// (`uni-Łódź-日本`) arrives whole.
std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace platform
