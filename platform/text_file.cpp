#include "platform/text_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

class PosixTextFile final : public CharSource {
 public:
  explicit PosixTextFile(int fd) : fd_(fd) {}
  ~PosixTextFile() override { ::close(fd_); }
  PosixTextFile(const PosixTextFile&) = delete;
  PosixTextFile& operator=(const PosixTextFile&) = delete;

  int next() override {
    if (next_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(buffer_[next_++]);
  }

 private:
  /// False at the end of the file; a read error counts as the end, and
  /// stays so: the file is not read again.
  bool refill() {
    if (ended_) return false;
    ssize_t n;
    do {
      n = ::read(fd_, buffer_, sizeof buffer_);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    next_ = 0;
    end_ = static_cast<std::size_t>(n);
    return true;
  }

  int fd_;
  char buffer_[4096];
  std::size_t next_ = 0;  // invariant: next_ <= end_
  std::size_t end_ = 0;
  bool ended_ = false;
};

}  // namespace

TextFileResult openTextFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {nullptr, path + ": " + std::strerror(errno)};
  return {std::make_unique<PosixTextFile>(fd), {}};
}

}  // namespace platform
