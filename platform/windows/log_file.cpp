#include "platform/log_file.h"

#include <windows.h>

#include "platform/windows/system_text.h"

namespace platform {
namespace {

class AppendedFile final : public LineSink {
 public:
  explicit AppendedFile(HANDLE file) : file_(file) {}
  ~AppendedFile() override { ::CloseHandle(file_); }
  AppendedFile(const AppendedFile&) = delete;
  AppendedFile& operator=(const AppendedFile&) = delete;

  bool writeLine(std::string_view text) override {
    line_.assign(text);
    line_ += '\n';
    // Opened for appending only, each write goes to the end as one piece,
    // so lines of two programs logging to one file stay whole.
    std::string_view rest = line_;
    while (!rest.empty()) {
      DWORD n = 0;
      if (!::WriteFile(file_, rest.data(), static_cast<DWORD>(rest.size()), &n, nullptr) || n == 0) {
        return false;
      }
      rest.remove_prefix(n);
    }
    return true;
  }

 private:
  HANDLE file_;
  std::string line_;
};

}  // namespace

LogFileResult openLogFile(const std::string& path) {
  // A device is most likely a COM port, the device's among them: the log's
  // lines must never reach a device. Checked before the open, which would
  // already raise the port's lines.
  if (isDeviceName(path)) return {nullptr, path + ": a device, not a file (a serial port?)"};
  const HANDLE file = ::CreateFileA(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {nullptr, path + ": " + lastSystemMessage()};
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return {nullptr, path + ": a device, not a file (a serial port?)"};
  }
  return {std::make_unique<AppendedFile>(file), {}};
}

}  // namespace platform
