/*
 * Collects stream output in a fixed buffer and hands it to writeAll when the buffer is full or
 * synced. The first failure is remembered: from then on output is dropped without another write,
 * and the stream is told of the failure.
 */
#include "platform/fd_stream.h"

#include "platform/byte_io.h"

namespace platform {

bool FdStreamBuf::drain() {
  if (!failed_ && pptr() > pbase()) {
    const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    failed_ = !writeAll(pending, [this](std::string_view bytes) { return writeToDescriptor(fd_, bytes); });
  }
  // What could not be written is dropped: nobody reads it any more.
  setp(buffer_, buffer_ + sizeof buffer_);
  return !failed_;
}

FdStreamBuf::int_type FdStreamBuf::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  // A call with eof only drains; not_eof then returns some other value, because eof would report a
  // failure.
  return traits_type::not_eof(c);
}

int FdStreamBuf::sync() { return drain() ? 0 : -1; }

}  // namespace platform
