#include "platform/device_access.h"

namespace platform {

// A COM port has no owner group on Windows: a refused open means another
// program has the port, which the open's own reason already says.
std::optional<DeviceAccess> deviceAccess(const std::string&) { return std::nullopt; }

}  // namespace platform
