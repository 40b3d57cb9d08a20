/*
 * Checks over a pipe that stream output arrives whole and in order, and that a vanished reader
 * turns the stream bad.
 */
#include "platform/fd_stream.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

namespace platform {
namespace {

// Reads until end of file, so the write end must be closed first or the last read waits for ever.
std::string drained(int fd) {
  std::string text;
  char buffer[8192];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

TEST(FdStream, WritesEverythingInOrderAtFlushAndAtTheEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string long_line(10000, 'x');  // more than one buffer
  {
    FdOstream out(fds[1]);
    out << "first " << 42 << '\n' << std::flush;
    out << long_line << '\n';
    out << "unflushed";
    EXPECT_TRUE(out.good());
  }
  ::close(fds[1]);
  EXPECT_EQ(drained(fds[0]), "first 42\n" + long_line + "\nunflushed");
  ::close(fds[0]);
}

TEST(FdStream, AReaderThatWentAwayFailsTheStream) {
  struct sigaction ignore {}, before {};
  // At its default action SIGPIPE would end the test process; ignored, it leaves the write to fail
  // with EPIPE.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  FdOstream out(fds[1]);
  out << "lost\n" << std::flush;
  EXPECT_FALSE(out.good());
  ::close(fds[1]);
  ::sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
}  // namespace platform
