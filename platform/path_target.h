#pragma once
// Where a path leads, for messages that must say which device was reached.

#include <string>

namespace platform {

/// The path with every symbolic link on the way followed, as an absolute
/// path when it exists. For a link that leads nowhere, the first path on the
/// way that does not exist (a link's relative target taken from the link's
/// directory), so a message can name the missing device. Never fails: a
/// path it cannot follow further is given as far as it got.
std::string pathTarget(const std::string& path);

/// True when both paths name one existing file, by whatever names, links or
/// hard links: on POSIX the same device and inode, on Windows the same
/// volume and file index (a device name such as COM1 is never looked at,
/// since opening it would raise the port's lines). False when either does
/// not exist or cannot be looked at.
bool isSameFile(const std::string& a, const std::string& b);

}  // namespace platform
