/*
 * Gives tests real files and pipes to work on. A directory is made on construction and emptied and
 * removed on destruction, so handles to its files should be closed before it goes out of scope.
 * The pipe owns both of its ends and closes whichever are still open when it is destroyed.
 */
#pragma once
// Test support on Windows: a directory that removes itself, and pipes.

#include <string>
#include <string_view>

#include <windows.h>

namespace platform::testing {

/// A fresh directory under the temporary directory, removed with its files.
class TempDirectory {
 public:
  TempDirectory() {
    char base[MAX_PATH];
    ::GetTempPathA(sizeof base, base);
    // Starting from the process id keeps test processes running side by side apart: process 12
    // tries 12000 first, then 12001 if that directory exists.
    for (unsigned n = ::GetCurrentProcessId() * 1000u;; ++n) {
      path_ = std::string(base) + "fe5680a-test-" + std::to_string(n);
      if (::CreateDirectoryA(path_.c_str(), nullptr)) break;
    }
  }
  ~TempDirectory() {
    WIN32_FIND_DATAA found{};
    const HANDLE search = ::FindFirstFileA((path_ + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        // In a do-while, continue jumps to the condition, so FindNextFileA still moves the search
        // on.
        if (name == "." || name == "..") continue;
        const std::string full = path_ + "\\" + name;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          ::RemoveDirectoryA(full.c_str());
        } else {
          ::DeleteFileA(full.c_str());
        }
      } while (::FindNextFileA(search, &found));
      ::FindClose(search);
    }
    ::RemoveDirectoryA(path_.c_str());
  }
  // A copy would remove the same directory a second time, while the other object still uses it.
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  std::string file(std::string_view name) const { return path_ + "\\" + std::string(name); }
  void write(std::string_view name, std::string_view bytes) const {
    const HANDLE f = ::CreateFileA(file(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD n = 0;
    ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    ::CloseHandle(f);
  }
  std::string read(std::string_view name) const {
    // Sharing for writing lets a test read a log that is still open for appending; without it this
    // open would fail.
    const HANDLE f = ::CreateFileA(file(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string text;
    // A missing file reads as empty text; exists() tells the two apart.
    if (f == INVALID_HANDLE_VALUE) return text;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
    ::CloseHandle(f);
    return text;
  }
  bool exists(std::string_view name) const {
    return ::GetFileAttributesA(file(name).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// An anonymous pipe; either end may be closed early.
struct WinPipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  WinPipe() { ::CreatePipe(&read, &write, nullptr, 1 << 16); }
  ~WinPipe() {
    closeRead();
    closeWrite();
  }
  WinPipe(const WinPipe&) = delete;
  WinPipe& operator=(const WinPipe&) = delete;
  void send(std::string_view bytes) const {
    DWORD n = 0;
    ::WriteFile(write, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  }
  /// What has been written so far, the write end closed first.
  std::string drain() {
    // ReadFile fails once the pipe is empty and has no writer, which ends the loop; with the write
    // end open it would block instead.
    closeWrite();
    std::string text;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
    return text;
  }
  void closeRead() {
    if (read != nullptr) ::CloseHandle(read);
    // Null marks the end as closed, so a second call or the destructor does not close it again.
    read = nullptr;
  }
  void closeWrite() {
    if (write != nullptr) ::CloseHandle(write);
    write = nullptr;
  }
};

}  // namespace platform::testing
