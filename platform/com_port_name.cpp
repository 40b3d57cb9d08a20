/*
 * Checks the name of a serial port and brings it to upper case, then reads its number.
 * comPortNumber checks nothing itself, so it needs a name in the form comPortName returns.
 */
#include <cctype>

#include "platform/serial_port.h"

namespace platform {

std::optional<std::string> comPortName(std::string_view name) {
  // "COM" and one to three digits, so the number below is at most 999 and cannot overflow.
  if (name.size() < 4 || name.size() > 6) return std::nullopt;
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return std::nullopt;
  }
  const std::string_view digits = name.substr(3);
  // No leading zero: "COM01" is no port's name on either system.
  if (digits.front() == '0') return std::nullopt;
  int number = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  if (number > kLastComPort) return std::nullopt;
  return "COM" + std::string(digits);
}

int comPortNumber(std::string_view comName) {
  int number = 0;
  for (const char digit : comName.substr(3)) number = number * 10 + (digit - '0');
  return number;
}

}  // namespace platform
