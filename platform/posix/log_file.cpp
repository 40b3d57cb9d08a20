#include "platform/log_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "platform/serial_port.h"

namespace platform {
namespace {

class AppendedFile final : public LineSink {
 public:
  explicit AppendedFile(int fd) : fd_(fd) {}
  ~AppendedFile() override { ::close(fd_); }
  AppendedFile(const AppendedFile&) = delete;
  AppendedFile& operator=(const AppendedFile&) = delete;

  bool writeLine(std::string_view text) override {
    line_.assign(text);
    line_ += '\n';
    // O_APPEND puts each write at the end as one piece, so lines of two
    // programs logging to one file stay whole.
    std::string_view rest = line_;
    while (!rest.empty()) {
      ssize_t n = ::write(fd_, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

 private:
  int fd_;
  std::string line_;
};

}  // namespace

LogFileResult openLogFile(const std::string& path) {
  // Without O_NONBLOCK a FIFO nobody reads would hold the open for ever;
  // with it that open fails at once (ENXIO). The writes then block again,
  // so that a slow reader gets every line.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    if (errno == ENXIO) return {nullptr, path + ": a FIFO that no program reads"};
    return {nullptr, path + ": " + std::strerror(errno)};
  }
  // A terminal other than the program's own is most likely a serial port,
  // the device's among them: the log's lines must never reach a device.
  if (::isatty(fd) != 0 && !isOwnTerminal(fd)) {
    ::close(fd);
    return {nullptr, path + ": a terminal that is not the program's own (a serial port?)"};
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    return {nullptr, path + ": " + std::strerror(error)};
  }
  return {std::make_unique<AppendedFile>(fd), {}};
}

}  // namespace platform
