#pragma once
// Which devices no test may open: those of the machine the tests run on
// that reach real hardware or a real screen. Shared by the guard library
// (device_guard.cpp, which must not need the C++ library) and its test, so
// it is plain functions over C strings.

#include <cstring>
#include <initializer_list>

namespace e2e::guard {

/// True for an absolute, normalised path that names a serial port
/// (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*) or a console (/dev/console, the
/// virtual terminals /dev/tty0 to /dev/tty63). /dev/tty, the opener's own
/// terminal, and the pseudo-terminals the tests run on are not.
inline bool isGuardedName(const char* path) {
  for (const char* port : {"/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM"}) {
    if (std::strncmp(path, port, std::strlen(port)) == 0) return true;
  }
  if (std::strcmp(path, "/dev/console") == 0) return true;
  constexpr const char* kVirtual = "/dev/tty";
  const std::size_t prefix = std::strlen(kVirtual);
  if (std::strncmp(path, kVirtual, prefix) != 0 || path[prefix] == '\0') return false;
  for (const char* c = path + prefix; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
  }
  return true;
}

/// True for the character devices behind those names, whatever name or
/// link leads to them: 4:0-63 the virtual terminals, 4:64-255 the 8250
/// ports, 5:1 the console, 166 the ACM modems, 188 the USB adapters.
inline bool isGuardedDevice(unsigned major, unsigned minor) {
  return major == 4 || (major == 5 && minor == 1) || major == 166 || major == 188;
}

}  // namespace e2e::guard
