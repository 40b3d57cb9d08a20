#pragma once
// The keys of the Windows console's input events, as the program's key
// texts (see KeyPoll::text).

#include <string>

namespace platform {

/// What the program takes from one KEY_EVENT_RECORD.
struct ConsoleKeyEvent {
  bool keyDown = true;
  unsigned short virtualKey = 0;     ///< VK_...
  unsigned char character = 0;       ///< in the console's code page; 0 for none
  unsigned long controlKeys = 0;     ///< dwControlKeyState
};

/// The key text of one event; empty for one that is no key (a key let go,
/// Shift or Ctrl alone, a key the PC gives no code). A character is itself
/// (Enter 13, Backspace 8, Esc 27, Tab 9, Ctrl-C 3), and Esc, Enter,
/// Backspace and Tab are those characters by their virtual key when the
/// event has none; cursor, editing and function
/// keys are extended keys with their PC scan codes, as the key decoder gives
/// them on Linux; Alt with a letter, digit, "-" or "=" is the PC's Alt key
/// (AltGr, which is Ctrl with the right Alt, types its character).
std::string consoleKeyText(const ConsoleKeyEvent& event);

}  // namespace platform
