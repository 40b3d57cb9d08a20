#include "platform/text_file.h"

#include <string>

#include <windows.h>

#include "platform/windows/system_text.h"

namespace platform {

namespace {

class WindowsTextFile final : public CharSource {
 public:
  WindowsTextFile(HANDLE file, std::string path) : file_(file), path_(std::move(path)) {}
  ~WindowsTextFile() override { ::CloseHandle(file_); }
  WindowsTextFile(const WindowsTextFile&) = delete;
  WindowsTextFile& operator=(const WindowsTextFile&) = delete;

  int next() override {
    if (next_ == end_) {
      const int ended = refill();
      if (ended != 0) return ended;
    }
    return static_cast<unsigned char>(buffer_[next_++]);
  }

  std::string error() const override { return error_; }

 private:
  /// 0 with fresh bytes in the buffer, else kEnd or kError, which stay.
  int refill() {
    if (ended_ != 0) return ended_;
    DWORD n = 0;
    if (!::ReadFile(file_, buffer_, sizeof buffer_, &n, nullptr)) {
      error_ = path_ + ": " + lastSystemMessage();
      ended_ = kError;
      return ended_;
    }
    if (n == 0) {
      ended_ = kEnd;
      return ended_;
    }
    next_ = 0;
    end_ = n;
    return 0;
  }

  HANDLE file_;
  std::string path_;
  std::string error_;
  char buffer_[4096];
  std::size_t next_ = 0;  // invariant: next_ <= end_
  std::size_t end_ = 0;
  int ended_ = 0;
};

}  // namespace

TextFileResult openTextFile(const std::string& path) {
  // Before the open: opening COM1 or a pipe as a file would already act on
  // it.
  if (isDeviceName(path)) return {nullptr, path + ": not a regular file (a device)"};
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {nullptr, path + ": not a regular file (a directory)"};
  }
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {nullptr, path + ": " + lastSystemMessage()};
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return {nullptr, path + ": not a regular file (a device)"};
  }
  return {std::make_unique<WindowsTextFile>(file, path), {}};
}

}  // namespace platform
