/*
 * Reports which group owns a path and whether that group helps the caller. deviceAccess reads the
 * owner and mode with stat, then asks two separate questions about the group: processHas looks at
 * what this process holds now, userListedIn at the databases, so the two can differ after a
 * membership change.
 */
#include "platform/device_access.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace platform {
namespace {

std::string groupName(gid_t gid) {
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->gr_name != nullptr) {
    return found->gr_name;
  }
  // A group without a name is shown by its number.
  return std::to_string(gid);
}

bool processHas(gid_t gid) {
  // Checked apart because getgroups need not include the effective group.
  if (::getegid() == gid) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  // A failed call gives -1, so the loop is skipped.
  for (int i = 0; i < got; ++i) {
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  }
  return false;
}

// The group database as a new login would read it.
bool userListedIn(gid_t gid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* user = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &user) != 0 || user == nullptr) {
    return false;
  }
  int count = 64;
  std::vector<gid_t> groups;
  for (int attempt = 0; attempt < 4; ++attempt) {
    groups.resize(static_cast<std::size_t>(count));
    // When the array is too small, glibc puts the needed size in count for the next attempt.
    if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) >= 0) {
      groups.resize(static_cast<std::size_t>(count));
      for (gid_t g : groups) {
        if (g == gid) return true;
      }
      return false;
    }
  }
  return false;
}

}  // namespace

std::optional<DeviceAccess> deviceAccess(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  DeviceAccess access;
  access.group = groupName(st.st_gid);
  // Both bits are required: 0660 passes, 0640 does not.
  access.groupMayReadWrite = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  access.rootGroup = st.st_gid == 0;
  access.processHasGroup = processHas(st.st_gid);
  access.userListed = userListedIn(st.st_gid);
  return access;
}

}  // namespace platform
