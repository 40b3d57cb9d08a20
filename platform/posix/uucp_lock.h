#pragma once
// UUCP lock files: the lock that serial programs such as minicom take on a
// port, a file LCK..<name> in the lock directory holding the PID of the
// program that has the port.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/posix_serial_port.h"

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

/// The path as given and each link on the way from it to the device, in
/// order: "./COM1", then what COM1 points at, and so on (a relative target
/// taken from its link's directory). The path alone when it is no link.
std::vector<std::string> linkChain(const std::string& path);

struct PortLockResult {
  /// The lock taken; null when refused, and also when no lock file of ours
  /// could be made (the port then has its flock alone).
  std::unique_ptr<PortLockFile> lock;
  /// Set when the port is locked by another program: "locked by process
  /// <pid> (<lock file>)", or why a lock file could not be read.
  std::string refusal;
  /// With a refusal by a live process: its PID and the lock file.
  long holder = 0;
  std::string lockFile;
  /// Without a refusal, when no lock file of ours could be made for a
  /// reason other than a lock directory this program may not write to (or
  /// that is not there): what went wrong, "no lock file in <directory>:
  /// <cause>".
  std::string warning;
};

/// Whether process `pid` has the port's device open as a user of the line
/// (the other end of a pseudo-terminal is none); nullopt where that cannot
/// be told (its open files cannot be read).
using HolderCheck = std::function<std::optional<bool>(long pid)>;

/// Honours the lock files in `directory`: one named after the device
/// `resolvedPath` (the port with every link followed), after `givenPath` or
/// any link on the way from it to the device (by the rest of its path below
/// /dev/, as lockFileName makes it, or by its last part, as minicom names
/// the lock of a link it was given), and one of any other name whose
/// process has the device open by `holdsDevice`. One whose process is alive
/// refuses the port, however old it is; one whose process is gone (or is
/// this process's PID, which only an earlier process can have left) is
/// removed where it is named after the port. Then takes the lock of
/// `resolvedPath`, the PID as ten characters and a newline, made complete
/// under a temporary name of its own before it appears under its name.
PortLockResult lockPort(const std::string& givenPath, const std::string& resolvedPath,
                        const std::string& directory = std::string(kLockDirectory),
                        const HolderCheck& holdsDevice = {});

}  // namespace platform
