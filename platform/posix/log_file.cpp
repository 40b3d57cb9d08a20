#include "platform/log_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/byte_io.h"
#include "platform/fd_stream.h"
#include "platform/posix/terminal_owner.h"

namespace platform {

namespace {

/// Why an open log descriptor must not be the log, or empty.
std::string refusalOf(int fd) {
  // A terminal other than the program's own is most likely a serial port,
  // the device's among them: the log's lines must never reach a device. The
  // program's own would get them drawn across its screen.
  if (::isatty(fd) != 0) {
    return isOwnTerminal(fd) ? "the program's own terminal"
                             : "a terminal that is not the program's own (a serial port?)";
  }
  // Lines written behind stdio's back would cut the result lines. A device
  // such as /dev/null takes both without harm.
  struct stat log {}, out {};
  if (::fstat(fd, &log) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 && !S_ISCHR(log.st_mode) &&
      log.st_dev == out.st_dev && log.st_ino == out.st_ino) {
    return "the program's own standard output";
  }
  return {};
}

}  // namespace

LogFileResult openLogFile(const std::string& path) {
  // Without O_NONBLOCK a FIFO nobody reads would hold the open for ever;
  // with it that open fails at once (ENXIO). The writes then block again,
  // so that a slow reader gets every line.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    const int error = errno;
    // ENXIO is also /dev/tty without a controlling terminal, or a device
    // that is not there: only a FIFO gets the FIFO's reason.
    struct stat st {};
    if (error == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
      return {nullptr, path + ": a FIFO that no program reads"};
    }
    return {nullptr, path + ": " + std::strerror(error)};
  }
  if (const std::string refusal = refusalOf(fd); !refusal.empty()) {
    ::close(fd);
    return {nullptr, path + ": " + refusal};
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    return {nullptr, path + ": " + std::strerror(error)};
  }
  // O_APPEND puts each write at the end as one piece.
  return {appendedLines([fd](std::string_view bytes) { return writeToDescriptor(fd, bytes); },
                        [fd] { ::close(fd); }),
          {}};
}

}  // namespace platform
