#pragma once
// Who may open a device: what a refusal of permission (OpenFailure::
// NoPermission) has to tell the user so that they can do something about it.

#include <optional>
#include <string>

namespace platform {

/// How the users who may open a device stand with this program. POSIX: the
/// device file's owner group, which users join to share the device (dialout,
/// uucp). Windows: nothing to tell, as a COM port is refused only when
/// another program has it (OpenFailure::InUse).
struct DeviceAccess {
  /// The group of users the device is shared with: its name, or its number
  /// when the system knows no name for it.
  std::string group;
  /// True when that group may read and write the device.
  bool groupMayReadWrite = false;
  /// True when the group is the administrator's own (POSIX: root's, 0):
  /// joining it is no remedy.
  bool rootGroup = false;
  /// True when this process holds the group already (then the group's
  /// rights are not what is missing).
  bool processHasGroup = false;
  /// True when the user is listed as a member (the group database), as
  /// after "usermod -aG" before a new login.
  bool userListed = false;
};

/// The sharing of the device `path` leads to (links followed), and how it
/// stands with this process and its user. nullopt when it cannot be read,
/// and always on Windows.
std::optional<DeviceAccess> deviceAccess(const std::string& path);

}  // namespace platform
