/*
 * Turns Windows error codes into UTF-8 reasons, and tells from a path's spelling alone whether it
 * names a device. The device check opens nothing, so callers can refuse a COM port before an open
 * would raise its lines.
 */
#include "platform/windows/system_text.h"

#include <cctype>

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace platform {

std::string systemMessage(unsigned long code) {
  // In the user's language, whatever the code page: as UTF-8.
  wchar_t buffer[512];
  // Inserts such as %1 stay as text, since no arguments are passed for them.
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                   buffer, sizeof buffer / sizeof buffer[0], nullptr);
  std::string text = utf8Text(std::wstring_view(buffer, n));
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                           text.back() == '.')) {
    text.pop_back();
  }
  // A code without a system text gives n = 0 and ends here, 99999 as "error 99999".
  if (text.empty()) return "error " + std::to_string(code);
  return text;
}

std::string lastSystemMessage() { return systemMessage(::GetLastError()); }

bool isDeviceName(std::string_view path) {
  // Tested on the whole path: "\\.\pipe\x" would be cut to "x" below and pass as a file.
  if (path.starts_with("\\\\.\\") || path.starts_with("\\\\?\\") || path.starts_with("//./") ||
      path.starts_with("//?/")) {
    return true;
  }
  const std::size_t slash = path.find_last_of("\\/:");
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Windows drops trailing blanks and dots, and what follows the first dot
  // does not matter: "nul.txt" and "COM1 " are devices too.
  last = last.substr(0, last.find('.'));
  while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
  std::string name;
  for (const char c : last) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" ||
      name == "CONOUT$") {
    return true;
  }
  // One digit only: "COM10" has five characters and is no device without the prefix.
  return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) &&
         name[3] >= '1' && name[3] <= '9';
}

}  // namespace platform
