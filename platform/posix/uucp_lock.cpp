#include "platform/posix/uucp_lock.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/terminal_guard.h"
#include "platform/posix/process_files.h"

namespace platform {
namespace {

constexpr std::string_view kPrefix = "LCK..";

std::string lastPart(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

/// When the process started, in seconds since the epoch (Linux: its stat
/// file's start time after the boot time); nullopt when that is unknown.
std::optional<double> startOf(long pid) {
  const std::string stat = readSmallFile("/proc/" + std::to_string(pid) + "/stat");
  const std::string boot = readSmallFile("/proc/stat");
  const std::optional<ProcessStat> fields = parseProcessStat(stat);
  const std::size_t btime = boot.find("\nbtime ");
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (!fields || fields->fields.size() < 20 || btime == std::string::npos || ticks <= 0) return std::nullopt;
  char* end = nullptr;
  const unsigned long long started = std::strtoull(fields->fields[19].c_str(), &end, 10);
  if (*end != '\0') return std::nullopt;
  const double bootTime = std::strtod(boot.c_str() + btime + 7, nullptr);
  return bootTime + static_cast<double>(started) / static_cast<double>(ticks);
}

struct Holder {
  enum class Kind { None, Alive, Stale, Unknown };
  Kind kind = Kind::None;
  long pid = 0;
  std::string why;  ///< for Unknown
};

/// Who the lock file names: nobody (no file), a live or a gone process, or
/// no process at all (a file being written, or not a lock file).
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
  // A live process that started after the lock was written got the PID of
  // the gone holder (PIDs are reused): the lock is stale all the same. The
  // margin covers the boot time's whole seconds.
  const std::optional<double> started = startOf(pid);
  if (started && *started > static_cast<double>(st.st_mtime) + 2.0) return {Holder::Kind::Stale, pid, {}};
  return {Holder::Kind::Alive, pid, {}};
}

/// Empty when the lock file is no obstacle (none, or stale and gone now);
/// otherwise why the port is locked.
std::string honour(const std::string& file) {
  const Holder holder = holderOf(file);
  switch (holder.kind) {
    case Holder::Kind::None: return {};
    case Holder::Kind::Alive: return "locked by process " + std::to_string(holder.pid) + " (" + file + ")";
    case Holder::Kind::Unknown: return "locked (" + file + ": " + holder.why + ")";
    case Holder::Kind::Stale:
      // Where it cannot be removed it says nothing either.
      ::unlink(file.c_str());
      return {};
  }
  return {};
}

/// Writes our lock under a name of our own, complete, so that nobody ever
/// reads a half-written one under the lock's name. False when the directory
/// takes no file of ours.
bool writeTemporary(const std::string& temporary) {
  ::unlink(temporary.c_str());  // left by an earlier process with our PID
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(::getpid()));
  const bool written = ::fchmod(fd, 0644) == 0 && ::write(fd, text, static_cast<std::size_t>(length)) == length;
  if (::close(fd) != 0 || !written) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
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

PortLockResult lockPort(const std::string& givenPath, const std::string& resolvedPath,
                        const std::string& directory) {
  const std::string own = directory + "/" + lockFileName(resolvedPath);
  // minicom names its lock after the path it was given: that name, and the
  // link's own name, count as well.
  std::vector<std::string> files = {own};
  for (const std::string& name : {lockFileName(givenPath), std::string(kPrefix) + lastPart(givenPath)}) {
    const std::string file = directory + "/" + name;
    bool known = false;
    for (const std::string& f : files) known = known || f == file;
    if (!known) files.push_back(file);
  }
  for (const std::string& file : files) {
    if (std::string refusal = honour(file); !refusal.empty()) return {nullptr, std::move(refusal)};
  }

  const std::string temporary = directory + "/LTMP." + std::to_string(::getpid());
  if (!writeTemporary(temporary)) return {};
  PortLockResult result;
  // A few rounds: another program may take the lock, or leave it stale,
  // between our look and our link.
  for (int round = 0; round < 3; ++round) {
    if (::link(temporary.c_str(), own.c_str()) == 0) {
      result.lock = std::make_unique<PortLockFile>(own, guardFile(own));
      break;
    }
    if (errno != EEXIST) break;  // no lock files here: flock alone
    result.refusal = honour(own);
    if (!result.refusal.empty()) break;
  }
  ::unlink(temporary.c_str());
  return result;
}

}  // namespace platform
