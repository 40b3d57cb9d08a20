#include "platform/text_file.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

class PosixTextFile final : public CharSource {
 public:
  PosixTextFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixTextFile() override { ::close(fd_); }
  PosixTextFile(const PosixTextFile&) = delete;
  PosixTextFile& operator=(const PosixTextFile&) = delete;

  int next() override {
    if (next_ == end_) {
      const int ended = refill();
      if (ended != 0) return ended;
    }
    return static_cast<unsigned char>(buffer_[next_++]);
  }

  std::string error() const override { return error_; }

 private:
  /// 0 with fresh bytes in the buffer, else kEnd or kError, which stay: the
  /// file is not read again.
  int refill() {
    if (ended_ != 0) return ended_;
    ssize_t n;
    do {
      n = ::read(fd_, buffer_, sizeof buffer_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      error_ = path_ + ": " + std::strerror(errno);
      ended_ = kError;
      return ended_;
    }
    if (n == 0) {
      ended_ = kEnd;
      return ended_;
    }
    next_ = 0;
    end_ = static_cast<std::size_t>(n);
    return 0;
  }

  int fd_;
  std::string path_;
  std::string error_;
  char buffer_[4096];
  std::size_t next_ = 0;  // invariant: next_ <= end_
  std::size_t end_ = 0;
  int ended_ = 0;
};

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
  return {std::make_unique<PosixTextFile>(fd, path), {}};
}

}  // namespace platform
