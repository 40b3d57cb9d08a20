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

}  // namespace platform
