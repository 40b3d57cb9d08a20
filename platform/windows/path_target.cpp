#include "platform/path_target.h"

namespace platform {

// Windows has no symbolic links in the COM port names the program opens;
// a path names what it names.
std::string pathTarget(const std::string& path) { return path; }

}  // namespace platform
