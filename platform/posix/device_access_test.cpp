#include "platform/device_access.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace
}  // namespace platform
