/*
 * Gives tests a scratch directory on disk and an anonymous pipe, both given back by their
 * destructors. Names arrive as UTF-8 and are widened just before each call into Windows. Neither
 * type can be copied, since a second destructor would remove the same directory or close the same
 * handles again.
 */
#pragma once
// Test support on Windows: a directory that removes itself, and pipes.

#include <string>
#include <string_view>

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace platform::testing {

/// A fresh directory under the temporary directory, removed with its files
/// and their directories. Names are UTF-8, and may hold any character.
class TempDirectory {
 public:
  TempDirectory() {
    wchar_t base[MAX_PATH];
    ::GetTempPathW(MAX_PATH, base);
    // Counts up from the process id times 1000 until a directory could be created, so one left by
    // an earlier run is passed over, not reused: process 1234 tries 1234000, then 1234001.
    for (unsigned n = ::GetCurrentProcessId() * 1000u;; ++n) {
      path_ = utf8Text(base) + "fe5680a-test-" + std::to_string(n);
      if (::CreateDirectoryW(wideText(path_).c_str(), nullptr)) break;
    }
  }
  ~TempDirectory() { removeTree(wideText(path_)); }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  std::string file(std::string_view name) const { return path_ + "\\" + std::string(name); }
  /// A directory `name` in it (a path below it, its parents there already).
  void makeDirectory(std::string_view name) const {
    ::CreateDirectoryW(wideText(file(name)).c_str(), nullptr);
  }
  // Replaces a file that is there already (CREATE_ALWAYS).
  void write(std::string_view name, std::string_view bytes) const {
    const HANDLE f = ::CreateFileW(wideText(file(name)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD n = 0;
    ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    ::CloseHandle(f);
  }
  std::string read(std::string_view name) const {
    // Sharing for write lets a test read a file that is still open for writing elsewhere, provided
    // that handle shares reading.
    const HANDLE f = ::CreateFileW(wideText(file(name)).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string text;
    // A file that cannot be opened reads as empty text; exists() tells a missing file from an
    // empty one.
    if (f == INVALID_HANDLE_VALUE) return text;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
    ::CloseHandle(f);
    return text;
  }
  bool exists(std::string_view name) const {
    return ::GetFileAttributesW(wideText(file(name)).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  const std::string& path() const { return path_; }

 private:
  // Works depth first, because RemoveDirectoryW takes only an empty directory. The search handle
  // is closed before that call, as an open one keeps the directory in use.
  static void removeTree(const std::wstring& path) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        // Following ".." would climb out and delete the parent's files.
        if (name == L"." || name == L"..") continue;
        const std::wstring full = path + L"\\" + name;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          removeTree(full);
        } else {
          ::DeleteFileW(full.c_str());
        }
      } while (::FindNextFileW(search, &found));
      ::FindClose(search);
    }
    ::RemoveDirectoryW(path.c_str());
  }

  std::string path_;
};

/// An anonymous pipe; either end may be closed early.
struct WinPipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  // Asks for a 64 KiB buffer, so that a test can send a little and read it later on the same
  // thread without blocking.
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
    // With the write end open, ReadFile would wait for more once the pipe is empty; closed, it
    // fails there and ends the loop.
    closeWrite();
    std::string text;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
    return text;
  }
  void closeRead() {
    if (read != nullptr) ::CloseHandle(read);
    // Null marks the end as closed, so the destructor does not close it a second time.
    read = nullptr;
  }
  void closeWrite() {
    if (write != nullptr) ::CloseHandle(write);
    write = nullptr;
  }
};

}  // namespace platform::testing
