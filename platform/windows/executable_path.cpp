#include "platform/executable_path.h"

#include <windows.h>

#include <vector>

namespace platform {

// In the ANSI code page, as every path the program opens (CreateFileA).
std::string executablePath() {
  for (DWORD size = 256; size <= 65536; size *= 2) {
    std::vector<char> buffer(size);
    const DWORD length = ::GetModuleFileNameA(nullptr, buffer.data(), size);
    if (length == 0) return {};
    if (length < size) return std::string(buffer.data(), length);
  }
  return {};
}

}  // namespace platform
