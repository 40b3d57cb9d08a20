/*
 * Resolves a path through its symbolic links, walking them by hand where realpath fails so that a
 * dangling link still yields the missing path, and compares files by identity.
 */
#include "platform/path_target.h"

#include <climits>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string pathTarget(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
  // The kernel's own limit on links in one lookup; a loop stops there too.
  constexpr int kMaxLinks = 40;
  std::string current = path;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
    if (n <= 0) return current;
    // readlink writes no terminating null, so n marks the end.
    std::string next(target, static_cast<std::size_t>(n));
    if (next.front() != '/') {
      const std::size_t slash = current.rfind('/');
      // A relative target counts from the link's own directory: /tmp/a holding "gone" gives
      // /tmp/gone.
      next = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + next;
    }
    current = next;
  }
  return current;
}

bool isSameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  // Inode numbers are unique only within one device, so both must match.
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace platform
