#include "link/screen_text.h"

namespace devicelink {

std::string screenSafe(std::string_view bytes) {
  std::string shown(bytes);
  for (char& c : shown) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code >= 127) c = '?';
  }
  return shown;
}

}  // namespace devicelink
