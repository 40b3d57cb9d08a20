#pragma once
// Who may open a device file: what a "Permission denied" has to tell the
// user so that they can do something about it.

#include <optional>
#include <string>

namespace platform {

struct DeviceAccess {
  /// The group that owns the device: its name, or its number when the
  /// system knows no name for it.
  std::string group;
  /// True when that group may read and write the device.
  bool groupMayReadWrite = false;
  /// True when the group is root's (0): joining it is no remedy.
  bool rootGroup = false;
  /// True when this process holds the group already (then the group's
  /// rights are not what is missing).
  bool processHasGroup = false;
  /// True when the user is listed as a member (the group database), as
  /// after "usermod -aG" before a new login.
  bool userListed = false;
};

/// The owner group of the file `path` leads to (links followed), and how it
/// stands with this process and its user. nullopt when it cannot be read.
std::optional<DeviceAccess> deviceAccess(const std::string& path);

}  // namespace platform
