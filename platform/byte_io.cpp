/*
 * Wraps a system's single read and write calls into a line sink and a character source. writeAll
 * repeats partial writes until everything is taken, and the source refills its buffer only when
 * that is used up. Both classes own their close callback and run it in the destructor; copying is
 * deleted so that a copy cannot run it a second time.
 */
#include "platform/byte_io.h"

#include <utility>

namespace platform {

namespace {

class AppendedLines final : public LineSink {
 public:
  AppendedLines(WriteSome writeSome, std::function<void()> close)
      : writeSome_(std::move(writeSome)), close_(std::move(close)) {}
  ~AppendedLines() override { close_(); }
  AppendedLines(const AppendedLines&) = delete;
  AppendedLines& operator=(const AppendedLines&) = delete;

  bool writeLine(std::string_view text) override {
    // Text and newline are joined first so that one write call can take both.
    line_.assign(text);
    line_ += '\n';
    return writeAll(line_, writeSome_);
  }

 private:
  WriteSome writeSome_;
  std::function<void()> close_;
  std::string line_;
};

class BufferedSource final : public CharSource {
 public:
  BufferedSource(std::string path, ReadSome readSome, std::function<void()> close)
      : path_(std::move(path)), readSome_(std::move(readSome)), close_(std::move(close)) {}
  ~BufferedSource() override { close_(); }
  BufferedSource(const BufferedSource&) = delete;
  BufferedSource& operator=(const BufferedSource&) = delete;

  int next() override {
    // Both start at 0, so the first call reads too, and after the end or an error each call comes
    // back to refill.
    if (next_ == end_) {
      const int ended = refill();
      if (ended != 0) return ended;
    }
    // Where char is signed, a byte such as 0xFF would otherwise come out as -1 instead of 255.
    return static_cast<unsigned char>(buffer_[next_++]);
  }

  std::string error() const override { return error_; }

 private:
  /// 0 with fresh bytes in the buffer, else kEnd or kError, which stay.
  int refill() {
    if (ended_ != 0) return ended_;
    std::string cause;
    const std::optional<std::size_t> n = readSome_(buffer_, sizeof buffer_, cause);
    if (!n) {
      error_ = path_ + ": " + cause;
      ended_ = kError;
      return ended_;
    }
    if (*n == 0) {
      ended_ = kEnd;
      return ended_;
    }
    next_ = 0;
    end_ = *n;
    return 0;
  }

  std::string path_;
  ReadSome readSome_;
  std::function<void()> close_;
  std::string error_;
  char buffer_[4096];
  std::size_t next_ = 0;  // invariant: next_ <= end_
  std::size_t end_ = 0;
  int ended_ = 0;
};

}  // namespace

bool writeAll(std::string_view bytes, const WriteSome& writeSome) {
  while (!bytes.empty()) {
    const std::size_t n = writeSome(bytes);
    if (n == 0) return false;
    // The cap guards against a count above the size, for which remove_prefix is undefined.
    bytes.remove_prefix(n < bytes.size() ? n : bytes.size());
  }
  return true;
}

std::unique_ptr<LineSink> appendedLines(WriteSome writeSome, std::function<void()> close) {
  return std::make_unique<AppendedLines>(std::move(writeSome), std::move(close));
}

std::unique_ptr<CharSource> bufferedSource(std::string path, ReadSome readSome,
                                           std::function<void()> close) {
  return std::make_unique<BufferedSource>(std::move(path), std::move(readSome), std::move(close));
}

}  // namespace platform
