/*
 * Accepts COM1 to COM4 in any letter case and returns the upper-case form, or nullopt for anything
 * else.
 */
#include <cctype>

#include "platform/serial_port.h"

namespace platform {

std::optional<std::string> comPortName(std::string_view name) {
  if (name.size() != 4) return std::nullopt;
  for (std::size_t i = 0; i < 3; ++i) {
    // The cast is needed because toupper is undefined for negative char values.
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return std::nullopt;
  }
  const char digit = name[3];
  if (digit < '1' || digit > '4') return std::nullopt;
  return std::string("COM") + digit;
}

}  // namespace platform
