#include "platform/path_target.h"

#include <windows.h>

#include <optional>

#include "platform/windows/system_text.h"
#include "platform/windows/wide_text.h"

namespace platform {

// Windows has no symbolic links in the COM port names the program opens;
// a path names what it names.
std::string pathTarget(const std::string& path) { return path; }

namespace {

struct FileIdentity {
  DWORD volume;
  DWORD indexHigh;
  DWORD indexLow;
};

/// The file's identity, from a handle that may neither read nor write, so
/// that a file another program holds is still looked at.
std::optional<FileIdentity> identityOf(const std::string& path) {
  if (isDeviceName(path)) return std::nullopt;
  const HANDLE file = ::CreateFileW(wideText(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = ::GetFileInformationByHandle(file, &information) != 0 &&
                     ::GetFileType(file) == FILE_TYPE_DISK;
  ::CloseHandle(file);
  if (!known) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                      information.nFileIndexLow};
}

}  // namespace

bool isSameFile(const std::string& a, const std::string& b) {
  const std::optional<FileIdentity> first = identityOf(a);
  const std::optional<FileIdentity> second = identityOf(b);
  return first && second && first->volume == second->volume &&
         first->indexHigh == second->indexHigh && first->indexLow == second->indexLow;
}

}  // namespace platform
