#include "sim/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace sim {

StandardDescriptors fillStandardDescriptors() {
  StandardDescriptors found;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    if (fd == 1) found.outputWasClosed = true;
    // The lowest free number is taken, and every lower one is open by now.
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) return found;
    if (null != fd) {
      ::close(null);
      return found;
    }
  }
  found.filled = true;
  return found;
}

}  // namespace sim
