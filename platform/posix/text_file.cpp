#include "platform/text_file.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/byte_io.h"

namespace platform {

namespace {

/// read(2) from `fd`, retried when a signal interrupts it.
ReadSome descriptorReader(int fd) {
  return [fd](char* buffer, std::size_t size, std::string& cause) -> std::optional<std::size_t> {
    ssize_t n;
    do {
      n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n >= 0) return static_cast<std::size_t>(n);
    cause = std::strerror(errno);
    return std::nullopt;
  };
}

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "of unknown type";
}

}  // namespace

TextFileResult openTextFile(const std::string& path) {
  // O_NONBLOCK so that a FIFO without a writer (or a device) cannot hang the
  // open; it has no effect on reading a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {nullptr, path + ": " + std::strerror(errno)};
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int cause = errno;
    ::close(fd);
    return {nullptr, path + ": " + std::strerror(cause)};
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return {nullptr, path + ": not a regular file (" + kindOf(status.st_mode) + ")"};
  }
  return {bufferedSource(path, descriptorReader(fd), [fd] { ::close(fd); }), {}};
}

}  // namespace platform
