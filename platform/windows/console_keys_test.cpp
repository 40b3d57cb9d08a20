#include "platform/windows/console_keys.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/key_decoder.h"

namespace platform {
namespace {

/// What the decoder makes of a terminal's bytes on Linux.
std::string decodedOnLinux(std::string_view bytes) {
  KeyDecoder decoder(/*fromTerminal=*/true);
  decoder.feed(bytes);
  decoder.resolvePending();
  std::string keys;
  for (const std::string& key : decoder.keys()) keys += key;
  return keys;
}

struct KeyCase {
  const char* name;
  ConsoleKeyEvent event;
  std::string terminalBytes;  ///< what a terminal sends for the same key
};

// Every key the program acts on gives the key text it gives on Linux.
TEST(ConsoleKeys, GiveTheKeyTextsOfTheLinuxTerminal) {
  const std::vector<KeyCase> cases = {
      {"letter", {true, 'S', 'S', SHIFT_PRESSED}, "S"},
      {"bracket", {true, VK_OEM_6, ']', 0}, "]"},
      {"Enter", {true, VK_RETURN, '\r', 0}, "\r"},
      {"Backspace", {true, VK_BACK, 8, 0}, "\x08"},
      {"Esc", {true, VK_ESCAPE, 27, 0}, "\x1b"},
      {"Ctrl-C", {true, 'C', 3, LEFT_CTRL_PRESSED}, "\x03"},
      {"Up", {true, VK_UP, 0, ENHANCED_KEY}, "\x1b[A"},
      {"Down", {true, VK_DOWN, 0, ENHANCED_KEY}, "\x1b[B"},
      {"Right", {true, VK_RIGHT, 0, ENHANCED_KEY}, "\x1b[C"},
      {"Left", {true, VK_LEFT, 0, ENHANCED_KEY}, "\x1b[D"},
      {"Home", {true, VK_HOME, 0, ENHANCED_KEY}, "\x1b[H"},
      {"End", {true, VK_END, 0, ENHANCED_KEY}, "\x1b[F"},
      {"PageUp", {true, VK_PRIOR, 0, ENHANCED_KEY}, "\x1b[5~"},
      {"PageDown", {true, VK_NEXT, 0, ENHANCED_KEY}, "\x1b[6~"},
      {"Insert", {true, VK_INSERT, 0, ENHANCED_KEY}, "\x1b[2~"},
      {"Delete", {true, VK_DELETE, 0, ENHANCED_KEY}, "\x1b[3~"},
      {"F1", {true, VK_F1, 0, 0}, "\x1bOP"},
      {"F5", {true, VK_F5, 0, 0}, "\x1b[15~"},
      {"F10", {true, VK_F10, 0, 0}, "\x1b[21~"},
      {"F11", {true, VK_F11, 0, 0}, "\x1b[23~"},
      {"F12", {true, VK_F12, 0, 0}, "\x1b[24~"},
      {"Ctrl-Up", {true, VK_UP, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY}, "\x1b[1;5A"},
      {"Alt-E", {true, 'E', 'e', LEFT_ALT_PRESSED}, "\x1b" "e"},
      {"Alt-1", {true, '1', '1', RIGHT_ALT_PRESSED}, "\x1b" "1"},
      // No PC code for Alt with "!": nothing, on both systems.
      {"Alt-!", {true, '1', '!', LEFT_ALT_PRESSED | SHIFT_PRESSED}, "\x1b!"},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(consoleKeyText(c.event), decodedOnLinux(c.terminalBytes)) << c.name;
  }
  // The table means something: the extended keys really are extended.
  EXPECT_EQ(consoleKeyText({true, VK_UP, 0, ENHANCED_KEY}), extendedKey(scan::kUp));
  EXPECT_EQ(consoleKeyText({true, VK_F12, 0, 0}), extendedKey(scan::kF12));
}

// Wine in a Unix terminal (and some remote consoles) gives these keys by
// their virtual key alone, with no character: they are still the keys.
TEST(ConsoleKeys, KeysWithoutACharacterAreTakenByTheirVirtualKey) {
  const std::vector<KeyCase> cases = {
      {"Esc", {true, VK_ESCAPE, 0, 0}, "\x1b"},
      {"Enter", {true, VK_RETURN, 0, 0}, "\r"},
      {"keypad Enter", {true, VK_RETURN, 0, ENHANCED_KEY}, "\r"},
      {"Backspace", {true, VK_BACK, 0, 0}, "\x08"},
      {"Tab", {true, VK_TAB, 0, 0}, "\t"},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(consoleKeyText(c.event), decodedOnLinux(c.terminalBytes)) << c.name;
  }
  // Let go, they are no key.
  EXPECT_EQ(consoleKeyText({false, VK_ESCAPE, 0, 0}), "");
  // Alt with Esc is the system's (Alt-Esc switches windows), not Esc.
  EXPECT_EQ(consoleKeyText({true, VK_ESCAPE, 0, LEFT_ALT_PRESSED}), "");
}

TEST(ConsoleKeys, EventsThatAreNoKeyGiveNothing) {
  const std::vector<ConsoleKeyEvent> none = {
      {false, 'S', 'S', 0},                       // a key let go
      {true, VK_SHIFT, 0, SHIFT_PRESSED},         // Shift alone
      {true, VK_CONTROL, 0, LEFT_CTRL_PRESSED},   // Ctrl alone
      {true, VK_MENU, 0, LEFT_ALT_PRESSED},       // Alt alone
      {true, VK_CAPITAL, 0, CAPSLOCK_ON},         // Caps Lock
      {true, VK_LWIN, 0, 0},                      // the Windows key
      {false, VK_UP, 0, ENHANCED_KEY},            // an arrow let go
  };
  for (const ConsoleKeyEvent& event : none) {
    EXPECT_EQ(consoleKeyText(event), "") << event.virtualKey;
  }
}

// AltGr is Ctrl with the right Alt: on a German keyboard it types "{" and
// "[", which are keys of the program, not Alt keys.
TEST(ConsoleKeys, AltGrTypesItsCharacter) {
  EXPECT_EQ(consoleKeyText({true, '7', '{', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED}), "{");
  EXPECT_EQ(consoleKeyText({true, '8', '[', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED}), "[");
}

}  // namespace
}  // namespace platform
