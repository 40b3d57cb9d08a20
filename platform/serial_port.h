#pragma once
// The serial port the device hangs on.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct ReadResult {
  enum class Kind { Byte, TimedOut, Failed };
  Kind kind = Kind::Failed;
  unsigned char byte = 0;
  /// For Failed: why, e.g. "hang-up" or strerror text.
  std::string reason;
};

struct WriteResult {
  bool ok = false;
  std::string reason;
};

/// An open serial channel. Received bytes queue up in arrival order.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  /// Writes every byte; fails on an I/O error or hang-up.
  virtual WriteResult write(std::string_view bytes) = 0;
  /// Waits at most `timeout` for the next received byte; a timeout of
  /// INT_MAX ms or more (milliseconds::max()) waits without limit. Failed
  /// with "hang-up" when the line hangs up or the device goes away.
  virtual ReadResult readByte(std::chrono::milliseconds timeout) = 0;
  /// Lowers DTR and closes. Safe to call twice.
  virtual void close() = 0;
};

/// Who holds a port that was refused as in use or locked, as far as the
/// system tells.
struct PortHolder {
  long pid = 0;              ///< 0: unknown
  std::string program;       ///< its name, where known
  std::string lockFile;      ///< the lock file it holds the port by, or empty
};

struct OpenResult {
  std::unique_ptr<SerialPort> port;  ///< null on failure
  std::string reason;                ///< on failure: path and cause
  /// On a failed open(2): its errno (EACCES, ENOENT, ...), so that the caller
  /// can say what to do; 0 for the other refusals.
  int openError = 0;
  /// On a port in use or locked by another program: who, where known.
  PortHolder holder;
  /// On success: what the user should know about how the port is held
  /// (no lock file could be made), or empty.
  std::string warning;
};

/// The highest COM port number a configuration may name (Windows numbers
/// USB adapters from COM5 up; 256 is as far as its port dialogs go).
inline constexpr int kLastComPort = 256;

/// A configured port name in upper case: "COM1".."COM256" for those names
/// in any letter case, nullopt for any other name (the whole name counts:
/// no blanks, no leading zero, nothing after the number). The same on every
/// system; serialPortPath builds on it.
std::optional<std::string> comPortName(std::string_view name);

/// The number of a name comPortName gave: 12 for "COM12".
int comPortNumber(std::string_view comName);

/// Maps "COM1".."COM256" (any letter case) to a device path. POSIX: a file
/// of the upper-case name in the current directory when one exists
/// (normally a symbolic link the user made), otherwise /dev/ttyS(n-1) for
/// COMn. A dangling link counts as present, so that opening it fails with
/// its reason. Windows: \\.\COMn, the machine's own port. nullopt for any
/// other name.
std::optional<std::string> serialPortPath(std::string_view name);

/// True for the terminal the program itself runs on, whatever name led to
/// it: that of a standard descriptor (same device number) or the
/// controlling terminal. False for anything that is not a terminal.
bool isOwnTerminal(int fd);

/// Where (POSIX) the installed program looks for lock files and makes its own
/// (/run/lock on Debian, through the /var/lock link).
inline constexpr std::string_view kLockDirectory = "/var/lock";

struct PortOptions {
  /// Where the lock files of other serial programs are honoured and ours is
  /// made. The program always uses kLockDirectory; tests name a directory
  /// of their own.
  std::string lockDirectory{kLockDirectory};
};

/// Opens `path` as a raw 9600 8N1 line with DTR raised and RTS lowered, no
/// flow control, for this program alone. Refuses, before setting or
/// writing anything, what is not a terminal, the program's own terminal (that
/// of descriptors 0-2 or the controlling terminal, by whatever name), the
/// console and the virtual terminals, a terminal that is the controlling
/// terminal of any running process, and a port another program holds: by a
/// UUCP lock file naming a live process (see uucp_lock.h), by flock, or by
/// having it open (POSIX: any process whose open files this one may see,
/// except the other end of a pseudo-terminal, which holds its master side).
/// Once open, nobody but the system's administrator can open it beside us
/// (POSIX: TIOCEXCL; Windows: no sharing). The
/// reason is "<path>: " and the cause: the system's error text, "not a
/// serial port (not a terminal)", "the program's own terminal, not a serial
/// port", "the console or a virtual terminal, not a serial port", "the
/// controlling terminal of process <pid> (<name>), not a serial port",
/// "locked by process <pid> (<lock file>)", "in use by another program:
/// process <pid> (<name>)" or, where nothing tells who, "in use by another
/// program". Where the lock directory takes no file, the flock alone guards
/// the port; where a lock file cannot be made for another reason, `warning`
/// says why.
/// What was waiting in either direction is discarded once the line is set
/// up; received bytes with a framing or parity fault, and breaks, are
/// dropped. The port's settings as found are put back, and the lock file
/// removed, when it is closed or destroyed, and by the handlers of
/// terminal_guard.h when the program ends by a signal.
OpenResult openSerialPort(const std::string& path, const PortOptions& options = {});

}  // namespace platform
