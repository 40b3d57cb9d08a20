/*
 * One read fills a 4096-byte stack buffer, repeated only when a signal interrupts it; failure and
 * an empty file both give an empty string.
 */
#include "platform/posix/small_file.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

std::string readSmallFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char text[4096];
  ssize_t n;
  do {
    n = ::read(fd, text, sizeof text);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace platform
