#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <io.h>

namespace platform {

bool prepareStandardDescriptors() {
  bool ok = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::_get_osfhandle(fd) == -1 || ::_get_osfhandle(fd) == -2) {
      // The lowest free number is this one, as every lower one is open.
      const int opened = ::_open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
      if (opened != fd) {
        if (opened >= 0) ::_close(opened);
        ok = false;
        continue;
      }
    }
    // The same bytes as on Linux: "\n" ends a line of command mode's output
    // and no byte of a piped key script is changed or taken as its end.
    ::_setmode(fd, _O_BINARY);
  }
  // A pipe whose reader ended fails the write (EPIPE, EINVAL); Windows has
  // no SIGPIPE to ignore.
  return ok;
}

}  // namespace platform
