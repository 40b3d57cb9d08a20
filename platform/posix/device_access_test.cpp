#include "platform/device_access.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A file of this process's group, through a link as COM1 is: the group's
// name and what its mode bits let the group do.
TEST(DeviceAccess, NamesTheOwnerGroupAndWhatItMayDo) {
  char name[] = "/tmp/device-access-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const fs::path dir = name;
  const std::string device = (dir / "device").string();
  std::ofstream(device) << "x";
  fs::create_symlink(device, dir / "COM1");
  const group* own = ::getgrgid(::getegid());
  ASSERT_NE(own, nullptr);

  ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
  std::optional<DeviceAccess> access = deviceAccess((dir / "COM1").string());
  ASSERT_TRUE(access);
  EXPECT_EQ(access->group, own->gr_name);
  EXPECT_TRUE(access->groupMayReadWrite);
  EXPECT_TRUE(access->processHasGroup);
  EXPECT_EQ(access->rootGroup, ::getegid() == 0);

  for (mode_t mode : {0600, 0640, 0620}) {
    ASSERT_EQ(::chmod(device.c_str(), mode), 0);
    access = deviceAccess(device);
    ASSERT_TRUE(access);
    EXPECT_FALSE(access->groupMayReadWrite) << std::oct << mode;
  }

  EXPECT_FALSE(deviceAccess((dir / "missing").string()));
  fs::remove_all(dir);
}

// A group the process holds only as a supplementary group (not its
// effective one) is held; one it lacks is not, whatever other groups it
// has: the permission hint must never say "this login has it" to a user
// without the group. Each case runs in a child given exactly these groups
// (only root can).
TEST(DeviceAccess, ProcessHasAGroupOnlyThroughItsSupplementaryGroups) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set the groups of a child";
  char name[] = "/tmp/device-access-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const std::string device = std::string(name) + "/device";
  std::ofstream(device) << "x";
  constexpr gid_t kEffective = 64001, kSupplementary = 64002, kOther = 64003, kAnother = 64004;
  struct Case {
    gid_t fileGroup;
    std::vector<gid_t> supplementary;
    bool has;
  };
  const Case cases[] = {
      {kSupplementary, {kSupplementary}, true},
      {kSupplementary, {kOther, kSupplementary, kAnother}, true},
      {kEffective, {kOther}, true},
      {kOther, {kSupplementary}, false},
      {kOther, {kSupplementary, kAnother}, false},
      {kOther, {}, false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(::chown(device.c_str(), 0, c.fileGroup), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setgroups(c.supplementary.size(), c.supplementary.data()) != 0 || ::setegid(kEffective) != 0) {
        ::_exit(20);
      }
      const std::optional<DeviceAccess> access = deviceAccess(device);
      if (!access) ::_exit(21);
      ::_exit(access->processHasGroup ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << status;
    EXPECT_EQ(WEXITSTATUS(status) == 1, c.has) << "file group " << c.fileGroup << ", "
                                               << c.supplementary.size() << " supplementary groups";
  }
  fs::remove_all(name);
}

}  // namespace
}  // namespace platform
