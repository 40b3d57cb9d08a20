/*
 * Checks the trimmed error texts and the device-name rule on plain strings, without opening a file
 * or port.
 */
#include "platform/windows/system_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

namespace platform {
namespace {

TEST(SystemText, MessagesAreWindowsWordsWithoutTheFullStop) {
  // Windows says "Access is denied.", Wine "Access denied.".
  EXPECT_TRUE(systemMessage(ERROR_ACCESS_DENIED).starts_with("Access ")) << systemMessage(ERROR_ACCESS_DENIED);
  for (const DWORD code : {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_SHARING_VIOLATION}) {
    const std::string text = systemMessage(code);
    // Stops the test here, because back() on an empty string below would be undefined.
    ASSERT_FALSE(text.empty()) << code;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
  }
  // Bit 29 is set only in application-defined codes, so Windows has no text and the code comes
  // back in decimal.
  EXPECT_EQ(systemMessage(0x2000DEADu), "error 536927917");
}

TEST(SystemText, DeviceNamesAreKnownBeforeAnythingIsOpened) {
  const std::vector<std::string> devices = {
      "COM1", "com4", "COM9", "LPT1", "NUL", "nul.txt", "CON", "aux", "PRN", "CONIN$",
      "conout$", "COM1 ", "C:\\logs\\COM1", "logs/com2.log", "\\\\.\\COM10", "\\\\.\\pipe\\log",
      "\\\\?\\C:\\x", "//./COM3"};
  for (const std::string& name : devices) EXPECT_TRUE(isDeviceName(name)) << name;
  // Near misses: "COM10" is too long, "COM0" is outside 1 to 9, and "my com1" keeps its inner
  // blank.
  const std::vector<std::string> files = {
      "FE5680A.CFG", "COM10", "COM0", "COM", "COMPUTER.TXT", "console.log", "session.log",
      "C:\\COM1x\\log", "nullable", "LPT", "my com1"};
  for (const std::string& name : files) EXPECT_FALSE(isDeviceName(name)) << name;
}

}  // namespace
}  // namespace platform
