#pragma once
// What the texts that tell a user what to type (--help, the hints) call
// things of the system the program runs on.

#include <string_view>

namespace platform {

/// A serial port as a user names it after --port: on POSIX "/dev/ttyUSB0"
/// (a USB serial adapter), on Windows "COM5" (the first number Windows
/// gives such an adapter).
std::string_view examplePortName();

/// Where the program's manual is: on POSIX "fe5680a(1)" (man fe5680a), on
/// Windows "manual.txt" (beside fe5680a.exe in its zip).
std::string_view manualName();

}  // namespace platform
