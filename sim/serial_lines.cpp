/*
 * Splits received bytes into command lines, carrying the unfinished one from call to call, and
 * escapes lines for the log.
 */
#include "sim/serial_lines.h"

namespace sim {

std::optional<std::string> LineAssembler::feed(unsigned char byte) {
  if (byte == '\r') {
    std::string line;
    line.swap(pending_);
    return line;
  }
  if (byte != '\n' && pending_.size() < kMaxLine) pending_ += static_cast<char>(byte);
  return std::nullopt;
}

std::string escapeForLog(std::string_view line) {
  std::string out;
  for (char c : line) {
    // Unsigned, since a negative char would index before the digit table; 0xC3 gives 12 and 3,
    // "c3".
    const auto b = static_cast<unsigned char>(c);
    if (b == '\\') {
      out += "\\\\";
    } else if (b >= 0x20 && b <= 0x7E) {
      out += c;
    } else {
      out += "\\x";
      out += "0123456789abcdef"[b >> 4];
      out += "0123456789abcdef"[b & 0xF];
    }
  }
  return out;
}

}  // namespace sim
