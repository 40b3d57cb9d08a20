#include "platform/executable_path.h"

#include <windows.h>

#include <vector>

#include "platform/windows/wide_text.h"

namespace platform {

// As UTF-8, as every path the program opens through the wide API.
std::string executablePath() {
  for (DWORD size = 256; size <= 65536; size *= 2) {
    std::vector<wchar_t> buffer(size);
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return {};
    if (length < size) return utf8Text(std::wstring_view(buffer.data(), length));
  }
  return {};
}

}  // namespace platform
