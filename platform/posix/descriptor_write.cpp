/*
 * Retries a write only when a signal interrupts it; short counts are returned, errors become 0.
 */
#include "platform/fd_stream.h"

#include <cerrno>

#include <unistd.h>

namespace platform {

std::size_t writeToDescriptor(int fd, std::string_view bytes) {
  for (;;) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
}

}  // namespace platform
