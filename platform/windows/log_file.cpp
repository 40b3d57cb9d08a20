#include "platform/log_file.h"

#include <windows.h>

#include "platform/byte_io.h"
#include "platform/windows/system_text.h"
#include "platform/windows/wide_text.h"

namespace platform {

namespace {

std::size_t writeToFile(HANDLE file, std::string_view bytes) {
  DWORD n = 0;
  if (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) return 0;
  return n;
}

}  // namespace

LogFileResult openLogFile(const std::string& path) {
  // A device is most likely a COM port, the device's among them: the log's
  // lines must never reach a device. Checked before the open, which would
  // already raise the port's lines.
  if (isDeviceName(path)) return {nullptr, path + ": a device, not a file (a serial port?)"};
  const HANDLE file = ::CreateFileW(wideText(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {nullptr, path + ": " + lastSystemMessage()};
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return {nullptr, path + ": a device, not a file (a serial port?)"};
  }
  // Opened for appending only, each write goes to the end as one piece.
  return {appendedLines([file](std::string_view bytes) { return writeToFile(file, bytes); },
                        [file] { ::CloseHandle(file); }),
          {}};
}

}  // namespace platform
