#pragma once
// Reading a small file whole in one read, for files of the kernel's such as
// /proc/PID/stat that may vanish at any moment.

#include <string>

namespace platform {

/// The file's first 4 KiB; empty when it cannot be opened or read (a
/// process that has just ended, a file of another user's).
std::string readSmallFile(const std::string& path);

}  // namespace platform
