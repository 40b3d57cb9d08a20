#pragma once
// UUCP lock files: the lock that serial programs such as minicom take on a
// port, a file LCK..<name> in the lock directory holding the PID of the
// program that has the port.

#include <memory>
#include <string>
#include <string_view>

#include "platform/serial_port.h"

namespace platform {

/// The lock file's name for a port path, as minicom makes it: below /dev/
/// the rest of the path with each '/' as '_' ("/dev/ttyUSB0" gives
/// "LCK..ttyUSB0", "/dev/pts/3" "LCK..pts_3"), elsewhere the last part of the
/// path ("./COM1" gives "LCK..COM1").
std::string lockFileName(std::string_view path);

/// The lock file this program made; removed when released or destroyed,
/// and on every way out the terminal guard knows (signals included).
class PortLockFile {
 public:
  PortLockFile(std::string path, int guard) : path_(std::move(path)), guard_(guard) {}
  ~PortLockFile() { release(); }
  PortLockFile(const PortLockFile&) = delete;
  PortLockFile& operator=(const PortLockFile&) = delete;

  const std::string& path() const { return path_; }
  /// Removes the file if it still names this process. Safe to call twice.
  void release();

 private:
  std::string path_;
  int guard_;
  bool released_ = false;
};

struct PortLockResult {
  /// The lock taken; null when refused, and also when the directory takes
  /// no lock file of ours (the port then has its flock alone).
  std::unique_ptr<PortLockFile> lock;
  /// Set when the port is locked by another program: "locked by process
  /// <pid> (<lock file>)", or why a lock file could not be read.
  std::string refusal;
};

/// Honours the lock files of the device `resolvedPath` (the port with every
/// link followed) and of `givenPath` (the port as named, whose lock minicom
/// would name after it): one whose process is alive refuses the port; a
/// stale one (its process gone) is removed. Then takes the lock of
/// `resolvedPath` in `directory`, the PID as ten characters and a newline,
/// made complete before it appears under its name.
PortLockResult lockPort(const std::string& givenPath, const std::string& resolvedPath,
                        const std::string& directory = std::string(kLockDirectory));

}  // namespace platform
