#include "platform/windows/console_keys.h"

#include <windows.h>

#include "platform/key_decoder.h"

namespace platform {

namespace {

/// The scan code of a key that types no character; 0 for none.
unsigned char extendedScanCode(unsigned short virtualKey) {
  switch (virtualKey) {
    case VK_UP: return scan::kUp;
    case VK_DOWN: return scan::kDown;
    case VK_LEFT: return scan::kLeft;
    case VK_RIGHT: return scan::kRight;
    case VK_HOME: return scan::kHome;
    case VK_END: return scan::kEnd;
    case VK_PRIOR: return scan::kPageUp;
    case VK_NEXT: return scan::kPageDown;
    case VK_INSERT: return scan::kInsert;
    case VK_DELETE: return scan::kDelete;
    case VK_F11: return scan::kF11;
    case VK_F12: return scan::kF12;
    default: break;
  }
  // These virtual keys run without a gap, as the scan codes do from kF1, so VK_F3 gives kF1 + 2.
  if (virtualKey >= VK_F1 && virtualKey <= VK_F10) {
    return static_cast<unsigned char>(scan::kF1 + (virtualKey - VK_F1));
  }
  return 0;
}

/// The character of a key the program knows (the line editor takes Tab)
/// that a console may give by its virtual key alone (Wine in a Unix
/// terminal does for Esc); 0 for none.
unsigned char characterOfKey(unsigned short virtualKey) {
  switch (virtualKey) {
    case VK_ESCAPE: return 27;
    case VK_RETURN: return '\r';
    case VK_BACK: return 8;
    case VK_TAB: return '\t';
    default: return 0;
  }
}

}  // namespace

std::string consoleKeyText(const ConsoleKeyEvent& event) {
  if (!event.keyDown) return {};
  const bool alt = (event.controlKeys & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const bool ctrl = (event.controlKeys & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const unsigned char character =
      event.character != 0 ? event.character : characterOfKey(event.virtualKey);
  if (character != 0) {
    const char c = static_cast<char>(character);
    if (alt && !ctrl) {
      const unsigned char code = scan::altKey(c);
      return code == 0 ? std::string() : extendedKey(code);
    }
    return std::string(1, c);
  }
  const unsigned char code = extendedScanCode(event.virtualKey);
  return code == 0 ? std::string() : extendedKey(code);
}

}  // namespace platform
