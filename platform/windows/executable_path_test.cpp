#include "platform/executable_path.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace platform {
namespace {

// The test program itself: a full path with its drive, to a file there.
TEST(ExecutablePath, NamesTheRunningProgramsFile) {
  const std::string path = executablePath();
  ASSERT_GE(path.size(), 3u) << path;
  EXPECT_EQ(path.substr(1, 2), ":\\") << path;
  EXPECT_TRUE(path.ends_with("\\platform_tests.exe")) << path;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path;
  EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << path;
}

}  // namespace
}  // namespace platform
