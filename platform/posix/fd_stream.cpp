/*
 * Collects stream output in a fixed buffer and writes it to a descriptor when the buffer overflows
 * or is flushed. The first failed write sets failed_, and from then on each flush drops its bytes
 * and reports failure.
 */
#include "platform/fd_stream.h"

#include <cerrno>

#include <unistd.h>

namespace platform {

bool FdStreamBuf::drain() {
  const char* next = pbase();
  while (next < pptr() && !failed_) {
    const ssize_t n = ::write(fd_, next, static_cast<std::size_t>(pptr() - next));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    next += n;
  }
  // What could not be written is dropped: nobody reads it any more.
  setp(buffer_, buffer_ + sizeof buffer_);
  return !failed_;
}

FdStreamBuf::int_type FdStreamBuf::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  // drain has just emptied the buffer, so c fits.
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int FdStreamBuf::sync() { return drain() ? 0 : -1; }

}  // namespace platform
