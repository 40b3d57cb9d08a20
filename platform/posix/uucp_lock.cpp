#include "platform/posix/uucp_lock.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/terminal_guard.h"

namespace platform {
namespace {

constexpr std::string_view kPrefix = "LCK..";

std::string lastPart(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

struct Holder {
  enum class Kind { None, Alive, Stale, Unknown };
  Kind kind = Kind::None;
  long pid = 0;
  std::string why;  ///< for Unknown
};

/// Who the lock file names: nobody (no file), a live or a gone process, or
/// no process at all (a file being written, or not a lock file). A live
/// PID is the holder whatever the file's age: clocks step (at boot, on a
/// resumed virtual machine), and a lock is never taken from a live process.
Holder holderOf(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // No such file, or no lock directory at all.
    if (errno == ENOENT || errno == ENOTDIR) return {};
    if (errno == ELOOP) return {Holder::Kind::Unknown, 0, "not a lock file"};
    return {Holder::Kind::Unknown, 0, std::strerror(errno)};
  }
  struct stat st {};
  char text[64];
  ssize_t n = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    do {
      n = ::read(fd, text, sizeof text - 1);
    } while (n < 0 && errno == EINTR);
  }
  ::close(fd);
  if (n < 0) return {Holder::Kind::Unknown, 0, "not a lock file"};
  text[n] = '\0';
  // The usual form: the PID right-aligned in ten characters and a newline;
  // any blanks around the digits are taken.
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  long pid = 0;
  const char* digits = p;
  while (*p >= '0' && *p <= '9' && pid < 100000000) pid = pid * 10 + (*p++ - '0');
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  if (p == digits || *p != '\0' || pid <= 0) return {Holder::Kind::Unknown, 0, "names no process"};
  // Our own PID can only be left over from an earlier process that had it.
  if (pid == ::getpid()) return {Holder::Kind::Stale, pid, {}};
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return {Holder::Kind::Stale, pid, {}};
  return {Holder::Kind::Alive, pid, {}};
}

std::string lockedBy(long pid, const std::string& file) {
  return "locked by process " + std::to_string(pid) + " (" + file + ")";
}

/// A refusal by the lock file named after the port, or none: no file, or a
/// stale one, removed now. `stuck` tells why a stale one stays.
PortLockResult honour(const std::string& file, std::string* stuck = nullptr) {
  const Holder holder = holderOf(file);
  PortLockResult result;
  switch (holder.kind) {
    case Holder::Kind::None: break;
    case Holder::Kind::Alive:
      result.refusal = lockedBy(holder.pid, file);
      result.holder = holder.pid;
      result.lockFile = file;
      break;
    case Holder::Kind::Unknown: result.refusal = "locked (" + file + ": " + holder.why + ")"; break;
    case Holder::Kind::Stale:
      if (::unlink(file.c_str()) != 0 && errno != ENOENT && stuck != nullptr) {
        *stuck = "the stale " + file + " of process " + std::to_string(holder.pid) +
                 " cannot be removed: " + std::strerror(errno);
      }
      break;
  }
  return result;
}

/// A refusal by a lock file of a name that is not the port's, or none: only
/// a live process that has the device open holds the port by it.
PortLockResult honourOther(const std::string& file, const HolderCheck& holdsDevice) {
  PortLockResult result;
  const Holder holder = holderOf(file);
  if (holder.kind == Holder::Kind::Alive && holdsDevice(holder.pid) == true) {
    result.refusal = lockedBy(holder.pid, file);
    result.holder = holder.pid;
    result.lockFile = file;
  }
  return result;
}

/// Whether a failure to make a file in the lock directory means that this
/// program may not, or cannot, keep lock files there: then the flock alone
/// guards the port, and nothing needs saying.
bool directoryTakesNoFile(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOENT || error == ENOTDIR;
}

/// Writes our lock under a fresh name of its own (no file of that name can
/// be there before: a leftover or planted one cannot stand in for it),
/// complete, so that nobody ever reads a half-written one under the lock's
/// name. The temporary's path, or empty with `warning` set where that is
/// worth saying.
std::string writeTemporary(const std::string& directory, std::string& warning) {
  std::string temporary = directory + "/LTMP.XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    if (!directoryTakesNoFile(errno)) warning = std::strerror(errno);
    return {};
  }
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(::getpid()));
  int error = 0;
  if (::fchmod(fd, 0644) != 0) {
    error = errno;
  } else {
    errno = 0;
    // A short write sets no errno: the disk is full.
    if (::write(fd, text, static_cast<std::size_t>(length)) != length) error = errno != 0 ? errno : ENOSPC;
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    warning = std::strerror(error);
    return {};
  }
  return temporary;
}

/// The lock file names of a path: as lockFileName makes it, and by its last
/// part (as minicom names the lock of a link it was given).
void addNamesOf(const std::string& path, const std::string& directory, std::vector<std::string>& files) {
  for (const std::string& name : {lockFileName(path), std::string(kPrefix) + lastPart(path)}) {
    const std::string file = directory + "/" + name;
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
  }
}

}  // namespace

std::string lockFileName(std::string_view path) {
  std::string name;
  if (path.starts_with("/dev/")) {
    name = path.substr(5);
    for (char& c : name) {
      if (c == '/') c = '_';
    }
  } else {
    name = lastPart(path);
  }
  return std::string(kPrefix) + name;
}

void PortLockFile::release() {
  if (released_) return;
  released_ = true;
  const bool ours = holderOf(path_).pid == ::getpid();
  if (guard_ >= 0) {
    releaseFile(guard_, ours);
  } else if (ours) {
    ::unlink(path_.c_str());
  }
}

std::vector<std::string> linkChain(const std::string& path) {
  std::vector<std::string> chain = {path};
  // As many steps as the system follows before it gives up (ELOOP).
  for (int step = 0; step < 40; ++step) {
    const std::string& at = chain.back();
    char target[4096];
    const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    std::string next(target, static_cast<std::size_t>(n));
    if (next.front() != '/') {
      const std::size_t slash = at.rfind('/');
      if (slash != std::string::npos) next = at.substr(0, slash + 1) + next;
    }
    chain.push_back(std::move(next));
  }
  return chain;
}

PortLockResult lockPort(const std::string& givenPath, const std::string& resolvedPath,
                        const std::string& directory, const HolderCheck& holdsDevice) {
  const std::string own = directory + "/" + lockFileName(resolvedPath);
  // Every name another program may have locked the port by.
  std::vector<std::string> files = {own};
  for (const std::string& step : linkChain(givenPath)) addNamesOf(step, directory, files);
  addNamesOf(resolvedPath, directory, files);
  for (const std::string& file : files) {
    if (PortLockResult refused = honour(file); !refused.refusal.empty()) return refused;
  }
  // A lock of any other name counts when its holder has the device open:
  // minicom given /dev/serial/by-id/... names its lock after that.
  if (holdsDevice) {
    if (DIR* locks = ::opendir(directory.c_str())) {
      PortLockResult refused;
      while (const dirent* entry = ::readdir(locks)) {
        if (!std::string_view(entry->d_name).starts_with(kPrefix)) continue;
        const std::string file = directory + "/" + entry->d_name;
        if (std::find(files.begin(), files.end(), file) != files.end()) continue;
        refused = honourOther(file, holdsDevice);
        if (!refused.refusal.empty()) break;
      }
      ::closedir(locks);
      if (!refused.refusal.empty()) return refused;
    }
  }

  PortLockResult result;
  std::string cause;
  const std::string temporary = writeTemporary(directory, cause);
  if (temporary.empty()) {
    if (!cause.empty()) result.warning = "no lock file in " + directory + ": " + cause;
    return result;
  }
  // A few rounds: another program may take the lock, or leave it stale,
  // between our look and our link.
  for (int round = 0; round < 3 && !result.lock && result.refusal.empty(); ++round) {
    if (::link(temporary.c_str(), own.c_str()) == 0) {
      result.lock = std::make_unique<PortLockFile>(own, guardFile(own));
      break;
    }
    if (errno != EEXIST) {
      cause = std::string(std::strerror(errno)) + " (" + own + ")";
      break;
    }
    cause = "another program kept making " + own;
    result = honour(own, &cause);
  }
  ::unlink(temporary.c_str());
  if (!result.lock && result.refusal.empty()) result.warning = "no lock file in " + directory + ": " + cause;
  return result;
}

}  // namespace platform
