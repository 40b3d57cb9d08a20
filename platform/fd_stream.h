#pragma once
// An output stream onto a file descriptor, for standard output and error in
// command mode.
//
// The program does not use <iostream>: its static set-up of the standard
// streams costs every run, the interactive one included, a good part of the
// memory budget. A stream made here costs only the run that makes one.

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string_view>

namespace platform {

/// One write of a first part of `bytes` to descriptor `fd`, retried when a
/// signal interrupts it: how many bytes it took, 0 when it failed (a
/// WriteSome of platform/byte_io.h). Each system has its own.
std::size_t writeToDescriptor(int fd, std::string_view bytes);

class FdStreamBuf : public std::streambuf {
 public:
  explicit FdStreamBuf(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }

 protected:
  int_type overflow(int_type c) override;
  /// Writes what is buffered; -1 (the stream's failbit) once a write failed,
  /// as to a pipe whose reader has gone (see prepareStandardDescriptors).
  int sync() override;

 private:
  bool drain();

  int fd_;
  bool failed_ = false;
  char buffer_[4096];
};

/// Buffered; std::flush (or the end of the object) writes it out.
class FdOstream : public std::ostream {
 public:
  explicit FdOstream(int fd) : std::ostream(nullptr), buffer_(fd) { rdbuf(&buffer_); }
  ~FdOstream() override { flush(); }

 private:
  FdStreamBuf buffer_;
};

}  // namespace platform
