/*
 * Opens files and standard input for buffered reading, and replaces a file's content as a whole.
 * For reading, a handle is wrapped in a read function and passed to bufferedSource with a function
 * that closes it. Both functions that take a path refuse device names and directories before they
 * open anything, and report failure as text that starts with the path.
 */
#include "platform/text_file.h"

#include <optional>
#include <string>

#include <windows.h>

#include "platform/byte_io.h"
#include "platform/windows/system_text.h"
#include "platform/windows/wide_text.h"

namespace platform {

namespace {

/// ReadFile from `file`.
ReadSome fileReader(HANDLE file) {
  // Zero bytes read is a success and means the end; only a failed read gives nullopt and sets the
  // cause.
  return [file](char* buffer, std::size_t size, std::string& cause) -> std::optional<std::size_t> {
    DWORD n = 0;
    if (::ReadFile(file, buffer, static_cast<DWORD>(size), &n, nullptr)) return n;
    cause = lastSystemMessage();
    return std::nullopt;
  };
}

}  // namespace

TextFileResult openTextFile(const std::string& path) {
  // Before the open: opening COM1 or a pipe as a file would already act on
  // it.
  if (isDeviceName(path)) return {nullptr, path + ": not a regular file (a device)"};
  const std::wstring name = wideText(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  // CreateFileW would refuse a directory with a mere "Access is denied". A path without attributes
  // goes on, so that the open itself gives the reason.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {nullptr, path + ": not a regular file (a directory)"};
  }
  const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {nullptr, path + ": " + lastSystemMessage()};
  // A name can pass isDeviceName and still lead to a pipe, such as \\server\pipe\name, so the open
  // handle is asked as well.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return {nullptr, path + ": not a regular file (a device)"};
  }
  return {bufferedSource(path, fileReader(file), [file] { ::CloseHandle(file); }), {}};
}

std::unique_ptr<CharSource> standardInput() {
  // The handle belongs to the process, so the close function passed below does nothing.
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  const ReadSome read = fileReader(input);
  // A pipe whose writer has closed ends the input; Windows calls that an
  // error.
  return bufferedSource("standard input",
                        [read](char* buffer, std::size_t size, std::string& cause) -> std::optional<std::size_t> {
                          std::optional<std::size_t> n = read(buffer, size, cause);
                          if (!n && ::GetLastError() == ERROR_BROKEN_PIPE) return 0;
                          return n;
                        },
                        [] {});
}

// Writes a new file beside the old one, then moves it over the old name; until that move the old
// content stays untouched. Returns empty text on success.
std::string replaceFile(const std::string& path, std::string_view bytes) {
  if (isDeviceName(path)) return path + ": not a regular file (a device)";
  const std::wstring name = wideText(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return path + ": not a regular file (a directory)";
  }
  // For "a.cfg" in process 42 this is "a.cfg.42.new". It shares the target's directory, so the
  // move need not cross volumes, and CREATE_NEW fails if the name is taken.
  const std::wstring fresh = wideText(path + "." + std::to_string(::GetCurrentProcessId()) + ".new");
  const HANDLE file =
      ::CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path + ": " + lastSystemMessage();
  std::string cause;
  const bool written = bytes.empty() || writeAll(bytes, [file](std::string_view part) -> std::size_t {
                         DWORD n = 0;
                         if (!::WriteFile(file, part.data(), static_cast<DWORD>(part.size()), &n, nullptr)) return 0;
                         return n;
                       });
  if (!written) cause = lastSystemMessage();
  // Flushed before the move, so that the old content is not given up for data that has yet to
  // reach the disk.
  if (written && !::FlushFileBuffers(file)) cause = lastSystemMessage();
  ::CloseHandle(file);
  // The handle must be closed by now: it was opened without sharing, which would make the move
  // fail.
  if (cause.empty() &&
      !::MoveFileExW(fresh.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    cause = lastSystemMessage();
  }
  if (!cause.empty()) {
    ::DeleteFileW(fresh.c_str());
    return path + ": " + cause;
  }
  return {};
}

}  // namespace platform
