#include "platform/posix/terminal_owner.h"

#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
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
  const std::optional<ProcessStat> stat = parseProcessStat(text);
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

}  // namespace

bool isConsoleOrVirtualTerminal(DeviceNumber device) {
  if (device.major == 4) return device.minor < 64;  // tty0..tty63; ttyS0 is 4:64
  return device.major == 5 && device.minor <= 1;    // /dev/tty 5:0, /dev/console 5:1
}

std::optional<TerminalOwner> controllingProcessOf(DeviceNumber device, const std::string& processes) {
  if (device.major == 0 && device.minor == 0) return std::nullopt;  // tty_nr 0: no terminal
  DIR* table = ::opendir(processes.c_str());
  if (table == nullptr) return std::nullopt;
  std::optional<TerminalOwner> found;
  while (const dirent* process = ::readdir(table)) {
    if (!allDigits(process->d_name)) continue;
    // A process may end while we look (its file then fails to read), or
    // hide from us: it is skipped.
    const std::optional<ProcessEntry> entry = parseStat(readSmallFile(processes + "/" + process->d_name + "/stat"));
    if (!entry || !(fromTtyNr(entry->ttyNr) == device)) continue;
    const long pid = std::strtol(process->d_name, nullptr, 10);
    const bool leader = entry->session == pid;
    if (!found || leader) found = TerminalOwner{pid, entry->command};
    if (leader) break;
  }
  ::closedir(table);
  return found;
}

}  // namespace platform
