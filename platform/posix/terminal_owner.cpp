#include "platform/posix/terminal_owner.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/process_files.h"

namespace platform {
namespace {

/// The device a stat file's tty_nr encodes: minor in bits 0-7 and 20-31,
/// major in bits 8-19.
DeviceNumber fromTtyNr(unsigned long ttyNr) {
  return {static_cast<unsigned>((ttyNr >> 8) & 0xfffu),
          static_cast<unsigned>((ttyNr & 0xffu) | ((ttyNr >> 12) & 0xfff00u))};
}

struct ProcessEntry {
  std::string command;
  long session = 0;
  unsigned long ttyNr = 0;
};

/// The name, the session (field 6) and tty_nr (field 7) of a stat line.
std::optional<ProcessEntry> parseStat(const std::string& text) {
  const std::optional<ProcessStat> stat = parseProcessStat(text, 5);
  if (!stat || stat->fields.size() < 5) return std::nullopt;
  ProcessEntry entry;
  entry.command = stat->command;
  char* end = nullptr;
  entry.session = std::strtol(stat->fields[3].c_str(), &end, 10);
  if (*end != '\0') return std::nullopt;
  entry.ttyNr = std::strtoul(stat->fields[4].c_str(), &end, 10);
  if (*end != '\0') return std::nullopt;
  return entry;
}

bool allDigits(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return false;
  }
  return true;
}

/// /dev/ptmx (and /dev/pts/ptmx): a descriptor of it is a pseudo-terminal's
/// master side.
constexpr DeviceNumber kPtyMaster{5, 2};

/// The "tty-index" line of a master descriptor's fdinfo: its slave's number.
std::optional<unsigned long> ttyIndexIn(const std::string& fdinfo) {
  const std::size_t at = fdinfo.find("tty-index:");
  if (at == std::string::npos) return std::nullopt;
  char* end = nullptr;
  const unsigned long index = std::strtoul(fdinfo.c_str() + at + 10, &end, 10);
  if (end == fdinfo.c_str() + at + 10) return std::nullopt;
  return index;
}

/// What the descriptors of one process say of the device.
struct Descriptors {
  bool readable = false;
  bool device = false;      ///< one of them is the device
  bool otherEnd = false;    ///< one is the master side of the device's pseudo-terminal
};

Descriptors descriptorsOf(int table, const std::string& pid, DeviceNumber device,
                          std::optional<unsigned long> ptyNumber) {
  Descriptors found;
  const int fdDirectory = ::openat(table, (pid + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fdDirectory < 0) return found;
  // Read with getdents64 into a buffer of our own: most processes (kernel
  // threads, small daemons) have few descriptors or none, and a DIR stream
  // would allocate for each of them.
  alignas(8) char entries[8192];
  ssize_t length;
  bool readable = true;
  while ((length = ::getdents64(fdDirectory, entries, sizeof entries)) > 0) {
    for (ssize_t at = 0; at < length;) {
      const auto* fd = reinterpret_cast<const dirent64*>(entries + at);
      at += fd->d_reclen;
      if (!allDigits(fd->d_name)) continue;
      struct stat st {};
      // Followed: the file the descriptor has open, whatever name led to it.
      if (::fstatat(fdDirectory, fd->d_name, &st, 0) != 0 || !S_ISCHR(st.st_mode)) continue;
      const DeviceNumber number{major(st.st_rdev), minor(st.st_rdev)};
      if (number == device) {
        found.device = true;
      } else if (number == kPtyMaster && ptyNumber && !found.otherEnd) {
        const std::string info = readSmallFileAt(table, (pid + "/fdinfo/" + fd->d_name).c_str());
        found.otherEnd = ttyIndexIn(info) == ptyNumber;
      }
    }
  }
  // Another user's descriptors: the directory opens, its reading fails.
  if (length < 0) readable = false;
  ::close(fdDirectory);
  found.readable = readable;
  return found;
}

}  // namespace

bool isConsoleOrVirtualTerminal(DeviceNumber device) {
  if (device.major == 4) return device.minor < 64;  // tty0..tty63; ttyS0 is 4:64
  return device.major == 5 && device.minor <= 1;    // /dev/tty 5:0, /dev/console 5:1
}

std::optional<unsigned long> ptyNumberOf(DeviceNumber device) {
  // Unix 98 slaves: major 136 to 143, numbered on from 136's minors.
  if (device.major < 136 || device.major > 143) return std::nullopt;
  return static_cast<unsigned long>(device.major - 136) * 256ul + device.minor;
}

std::optional<bool> TerminalUsers::opens(long pid) const {
  if (std::binary_search(withDevice.begin(), withDevice.end(), pid)) return true;
  if (std::binary_search(readable.begin(), readable.end(), pid)) return false;
  return std::nullopt;
}

TerminalUsers findTerminalUsers(DeviceNumber device, const std::string& processes) {
  TerminalUsers users;
  if (device.major == 0 && device.minor == 0) return users;  // tty_nr 0: no terminal
  DIR* table = ::opendir(processes.c_str());
  if (table == nullptr) return users;
  const long self = ::getpid();
  const std::optional<unsigned long> ptyNumber = ptyNumberOf(device);
  bool leaderFound = false;
  while (const dirent* process = ::readdir(table)) {
    if (!allDigits(process->d_name)) continue;
    const std::string name = process->d_name;
    const long pid = std::strtol(name.c_str(), nullptr, 10);
    const Descriptors descriptors = descriptorsOf(::dirfd(table), name, device, ptyNumber);
    if (descriptors.readable) users.readable.push_back(pid);
    if (descriptors.readable && !descriptors.device) continue;
    // The stat line (the name, the controlling terminal) only where it may
    // matter: a process with the device open, or one whose descriptors are
    // hidden from us (another user's shell on that terminal). A session
    // that has the terminal as its controlling terminal has it open.
    // A process may end while we look (its files then fail to read): it
    // is skipped.
    const std::optional<ProcessEntry> entry = parseStat(readSmallFileAt(::dirfd(table), (name + "/stat").c_str()));
    if (!entry) continue;
    if (!leaderFound && fromTtyNr(entry->ttyNr) == device) {
      leaderFound = entry->session == pid;
      if (!users.controlling || leaderFound) users.controlling = TerminalOwner{pid, entry->command};
    }
    if (!descriptors.device || descriptors.otherEnd) continue;
    users.withDevice.push_back(pid);
    if (pid != self) users.openers.push_back({pid, entry->command});
  }
  ::closedir(table);
  std::sort(users.withDevice.begin(), users.withDevice.end());
  std::sort(users.readable.begin(), users.readable.end());
  return users;
}

std::string processName(long pid, const std::string& processes) {
  const std::optional<ProcessStat> stat =
      parseProcessStat(readSmallFile(processes + "/" + std::to_string(pid) + "/stat"), 0);
  return stat ? stat->command : std::string();
}

std::optional<TerminalOwner> controllingProcessOf(DeviceNumber device, const std::string& processes) {
  return findTerminalUsers(device, processes).controlling;
}

bool isOwnTerminal(int fd) {
  struct stat terminal {};
  if (::fstat(fd, &terminal) != 0 || !S_ISCHR(terminal.st_mode) || ::isatty(fd) == 0) return false;
  for (int standard = 0; standard <= 2; ++standard) {
    struct stat st {};
    if (::fstat(standard, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == terminal.st_rdev) {
      return true;
    }
  }
  // tcgetsid succeeds only on the controlling terminal.
  return ::tcgetsid(fd) != -1;
}

}  // namespace platform
