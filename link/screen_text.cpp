/*
 * Both functions work byte by byte, one masking text, the other spelling a byte in hex.
 */
#include "link/screen_text.h"

namespace devicelink {

std::string screenSafe(std::string_view bytes) {
  std::string shown(bytes);
  for (char& c : shown) {
    const auto code = static_cast<unsigned char>(c);
    if (!isPrintableAscii(code)) c = '?';
  }
  return shown;
}

void appendEscapedByte(std::string& out, std::string_view prefix, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += prefix;
  // High half first: 0x1b gives kHex[1], then kHex[11].
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

}  // namespace devicelink
