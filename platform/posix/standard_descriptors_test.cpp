#include "platform/standard_descriptors.h"

#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/posix/test_pty.h"

namespace platform {
namespace {

bool isDevNull(int fd) {
  struct stat null {}, st {};
  return ::stat("/dev/null", &null) == 0 && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == null.st_rdev;
}

// Each case in a child process, whose descriptors it may wreck. The child's
// exit status is a bit set of what went wrong.
TEST(StandardDescriptors, FillsTheClosedOnesWithDevNullAndLeavesTheOpenOnes) {
  const std::vector<std::vector<int>> table = {{}, {0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : table) {
    testing::Pipe pipes[3];
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Every standard descriptor a pipe end of its own, then some closed.
      ::dup2(pipes[0].read, 0);
      ::dup2(pipes[1].write, 1);
      ::dup2(pipes[2].write, 2);
      for (int fd : closed) ::close(fd);
      ::signal(SIGPIPE, SIG_DFL);
      int wrong = prepareStandardDescriptors() ? 0 : 1;
      for (int fd = 0; fd <= 2; ++fd) {
        bool wasClosed = false;
        for (int c : closed) wasClosed = wasClosed || c == fd;
        struct stat st {};
        const bool open = ::fstat(fd, &st) == 0;
        if (!open || isDevNull(fd) != wasClosed || (!wasClosed && !S_ISFIFO(st.st_mode))) {
          wrong |= 2 << fd;
        }
      }
      // /dev/null for reading on 0, for writing on 1 and 2.
      if (isDevNull(0) && (::fcntl(0, F_GETFL) & O_ACCMODE) != O_RDONLY) wrong |= 16;
      if (isDevNull(1) && (::fcntl(1, F_GETFL) & O_ACCMODE) != O_WRONLY) wrong |= 32;
      struct sigaction pipe {};
      ::sigaction(SIGPIPE, nullptr, &pipe);
      if (pipe.sa_handler != SIG_IGN) wrong |= 64;
      ::_exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    std::string name;
    for (int fd : closed) name += std::to_string(fd) + " ";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "closed: " << name;
  }
}

}  // namespace
}  // namespace platform
