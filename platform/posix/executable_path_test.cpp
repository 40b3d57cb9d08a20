#include "platform/executable_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace platform {
namespace {

// The test program itself: an absolute path to the executable file, not a
// link to it, under the name the build gave it.
TEST(ExecutablePath, NamesTheRunningProgramsFile) {
  const std::string path = executablePath();
  ASSERT_TRUE(path.starts_with("/")) << path;
  EXPECT_TRUE(path.ends_with("/platform_tests")) << path;
  struct stat info {};
  ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
  EXPECT_TRUE(S_ISREG(info.st_mode)) << path;
  EXPECT_NE(info.st_mode & S_IXUSR, 0u) << path;
}

}  // namespace
}  // namespace platform
