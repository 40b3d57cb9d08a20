#pragma once
// Terminals that belong to someone: the console and the virtual terminals,
// any terminal that a running process has as its controlling terminal
// (another user's shell, a getty on a serial console), and the processes
// that have a terminal open, all from one pass over the process table.

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct DeviceNumber {
  unsigned major = 0;
  unsigned minor = 0;
  friend bool operator==(const DeviceNumber&, const DeviceNumber&) = default;
};

/// True for the terminal the program itself runs on, whatever name led to
/// it: that of a standard descriptor (same device number) or the
/// controlling terminal. False for anything that is not a terminal.
bool isOwnTerminal(int fd);

/// The console (/dev/console), the virtual terminals (/dev/tty0 to
/// /dev/tty63) and /dev/tty itself, by their device numbers, whatever name
/// leads to them. The serial ports that share major 4 (/dev/ttyS0 on, from
/// minor 64) are not among them.
bool isConsoleOrVirtualTerminal(DeviceNumber device);

struct TerminalOwner {
  long pid = 0;
  std::string command;  ///< the process's name, as the system keeps it
};

/// The pseudo-terminal number of a pseudo-terminal's slave side
/// (/dev/pts/N gives N), nullopt for any other device.
std::optional<unsigned long> ptyNumberOf(DeviceNumber device);

/// What one pass over the process table found about the users of one
/// terminal device.
struct TerminalUsers {
  /// A process whose controlling terminal it is; the session leader (a
  /// shell, a getty) when there is one.
  std::optional<TerminalOwner> controlling;
  /// The processes other than this one that have the device open, in the
  /// table's order, except those that also hold the master side of that
  /// same pseudo-terminal: the other end of the line (a simulator, socat's
  /// virtual serial port), not a second user.
  std::vector<TerminalOwner> openers;
  /// Every process seen with the device open as a user of the line (this
  /// one included, the other end not), and every process whose open files
  /// could be read (sorted): together they say what the table knows of a
  /// PID.
  std::vector<long> withDevice;
  std::vector<long> readable;

  /// Whether process `pid` has the device open as a user of the line (the
  /// other end of the line has not): nullopt where the table cannot tell
  /// (its files are another user's, or it is not there).
  std::optional<bool> opens(long pid) const;
};

/// One pass over the process table under `processes` (Linux: /proc; the
/// device numbers each process's open descriptors lead to in fd/, for a
/// descriptor of the pseudo-terminal master its fdinfo's "tty-index", and
/// the stat line of each process that has the device open or whose
/// descriptors cannot be read: a session whose controlling terminal it is
/// has it open). A process that ends while we look, or whose files cannot
/// be read, is skipped; a table that cannot be read gives nothing.
TerminalUsers findTerminalUsers(DeviceNumber device, const std::string& processes = "/proc");

/// The name of process `pid` as the table keeps it; empty when it is not
/// there (any more).
std::string processName(long pid, const std::string& processes = "/proc");

/// findTerminalUsers(device, processes).controlling.
std::optional<TerminalOwner> controllingProcessOf(DeviceNumber device,
                                                  const std::string& processes = "/proc");

}  // namespace platform
