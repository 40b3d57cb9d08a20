#include "platform/text_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/byte_io.h"
#include "platform/fd_stream.h"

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

/// "<path>: <errno text>".
std::string failure(const std::string& path, int error) { return path + ": " + std::strerror(error); }

}  // namespace

TextFileResult openTextFile(const std::string& path) {
  // Looked at before the open: opening a serial port already raises its
  // lines, and a file named by mistake may be the device's port.
  if (struct stat named {}; ::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
    return {nullptr, path + ": not a regular file (" + kindOf(named.st_mode) + ")"};
  }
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

std::unique_ptr<CharSource> standardInput() {
  return bufferedSource("standard input", descriptorReader(STDIN_FILENO), [] {});
}

std::string replaceFile(const std::string& path, std::string_view bytes) {
  // Through a link to the file it leads to, so that the link stays.
  std::string target = path;
  if (char resolved[PATH_MAX]; ::realpath(path.c_str(), resolved) != nullptr) target = resolved;
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) return path + ": not a regular file (" + kindOf(status.st_mode) + ")";
  } else if (errno != ENOENT) {
    return failure(path, errno);
  }
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string fresh = directory + "." + name + "." + std::to_string(::getpid()) + ".new";
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return failure(path, errno);
  bool written = bytes.empty() || writeAll(bytes, [fd](std::string_view part) { return writeToDescriptor(fd, part); });
  int error = written ? 0 : (errno != 0 ? errno : EIO);
  // On disk before it takes the old file's place: a power cut leaves one
  // whole file or the other.
  if (written && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(fresh.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(fresh.c_str());
    return failure(path, error);
  }
  return {};
}

}  // namespace platform
