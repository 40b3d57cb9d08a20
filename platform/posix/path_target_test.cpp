#include "platform/path_target.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

class PathTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/path-target-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = fs::canonical(name);
    std::ofstream(dir_ / "device") << "x";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string at(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(PathTarget, FollowsEveryLinkToWhereThePathLeads) {
  fs::create_symlink(at("device"), at("direct"));
  fs::create_symlink("direct", at("relative-chain"));  // relative to its own directory
  fs::create_directory(at("sub"));
  fs::create_symlink("../device", at("sub/up"));
  struct Case {
    std::string path;
    std::string target;
  } cases[] = {
      {at("device"), at("device")},
      {at("direct"), at("device")},
      {at("relative-chain"), at("device")},
      {at("sub/up"), at("device")},
      {"/dev/null", "/dev/null"},
  };
  for (const Case& c : cases) EXPECT_EQ(pathTarget(c.path), c.target) << c.path;
}

// Where a link leads nowhere, the target is the first path on the way that
// does not exist: the device the operator expected to be there.
TEST_F(PathTarget, NamesTheMissingEndOfADanglingLink) {
  fs::create_symlink("/nonexistent/ttyUSB9", at("dangling"));
  fs::create_symlink("dangling", at("to-dangling"));
  fs::create_symlink("gone", at("relative-dangling"));
  fs::create_symlink("loop-b", at("loop-a"));
  fs::create_symlink("loop-a", at("loop-b"));
  struct Case {
    std::string path;
    std::string target;
  } cases[] = {
      {at("dangling"), "/nonexistent/ttyUSB9"},
      {at("to-dangling"), "/nonexistent/ttyUSB9"},
      {at("relative-dangling"), at("gone")},
      {at("missing"), at("missing")},
      {"/dev/ttyS99", "/dev/ttyS99"},
  };
  for (const Case& c : cases) EXPECT_EQ(pathTarget(c.path), c.target) << c.path;
  // A loop ends somewhere on the loop instead of running for ever.
  const std::string loop = pathTarget(at("loop-a"));
  EXPECT_TRUE(loop == at("loop-a") || loop == at("loop-b")) << loop;
}

// One file by any of its names is the same file; two files with the same
// content are not, nor is a name that leads nowhere.
TEST_F(PathTarget, SameFileByDeviceAndInode) {
  std::ofstream(at("copy")) << "x";
  fs::create_symlink(at("device"), at("link"));
  fs::create_hard_link(at("device"), at("hard"));
  fs::create_symlink("missing", at("dangling"));
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {at("device"), at("device"), true},
      {at("device"), at("link"), true},
      {at("hard"), at("link"), true},
      {at("device"), dir_.string() + "/./sub-gone/../device", false},  // no such directory
      {at("device"), dir_.string() + "/./device", true},
      {at("device"), at("copy"), false},
      {at("dangling"), at("dangling"), false},
      {at("missing"), at("missing"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isSameFile(c.a, c.b), c.same) << c.a << " " << c.b;
}

}  // namespace
}  // namespace platform
