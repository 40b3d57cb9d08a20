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
  /// For Failed: why, e.g. "hang-up" or the system's error text.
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
  /// with "hang-up" when the line hangs up or the device goes away (Windows:
  /// "hang-up (<the system's text>)").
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

/// Why a port could not be opened, in terms every system shares; the
/// system's own words for it are OpenResult::reason.
enum class OpenFailure {
  None,          ///< not refused: the port is open
  NotFound,      ///< nothing of that name (POSIX: no such file, or a device file with no
                 ///< device behind it; Windows: no such COM port)
  NoPermission,  ///< this user may not open the device (POSIX: the device file's mode,
                 ///< owner and group refuse the open; see device_access.h). Never on
                 ///< Windows, where a COM port refused is one in use
  InUse,         ///< another program has the port open or locked (see PortHolder)
  NotAPort,      ///< the name leads to something that is no serial port: a file, the
                 ///< program's own terminal, the console, a terminal a process runs on
  Other,         ///< any other fault the system reports, in its words in the reason
};

struct OpenResult {
  std::unique_ptr<SerialPort> port;  ///< null on failure
  std::string reason;                ///< on failure: path and cause
  /// On failure: what kind of failure it is (never None), so that the caller
  /// can say what to do.
  OpenFailure failure = OpenFailure::None;
  /// On a port in use or locked by another program: who, where known.
  PortHolder holder;
  /// On success: what the user should know about how the port is held
  /// (POSIX: no lock file could be made; Windows: never), or empty.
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

/// Opens `path` as a raw 9600 8N1 line with DTR raised and RTS lowered, no
/// flow control, for this program alone. Refuses, before setting or writing
/// anything, what is no serial port and a port another program holds.
/// POSIX: what is not a terminal, the program's own terminal (that of
/// descriptors 0-2 or the controlling terminal, by whatever name), the
/// console and the virtual terminals and a terminal that is the controlling
/// terminal of any running process are no port; another program holds a
/// port by a UUCP lock file naming a live process (see uucp_lock.h), by
/// flock, or by having it open (any process whose open files this one may
/// see, except the other end of a pseudo-terminal, which holds its master
/// side). Windows: what is no character device, or takes no line settings,
/// is no port; the system opens a COM port for one program at a time, so a
/// port held is one it refuses to open.
/// Once open, nobody but the system's administrator can open it beside us
/// (POSIX: TIOCEXCL; Windows: no sharing). The reason is "<path>: " and the
/// cause: the system's error text, or on POSIX "not a serial port (not a
/// terminal)", "the program's own terminal, not a serial port", "the console
/// or a virtual terminal, not a serial port", "the controlling terminal of
/// process <pid> (<name>), not a serial port", "locked by process <pid>
/// (<lock file>)", "in use by another program: process <pid> (<name>)" or,
/// where nothing tells who, "in use by another program"; on Windows "in use
/// by another program (<the system's text>)", "not a serial port (not a
/// character device)" or "not a serial port (<the system's text>)". POSIX:
/// where the lock directory takes no file, the flock alone guards the port;
/// where a lock file cannot be made for another reason, `warning` says why.
/// What was waiting in either direction is discarded once the line is set
/// up. POSIX drops received bytes with a framing or parity fault, and
/// breaks; Windows hands on what its driver gives. The port's
/// settings as found are put back, and a lock file removed, when it is
/// closed or destroyed, and, POSIX, by the terminal guard's handlers when the
/// program ends by a signal.
OpenResult openSerialPort(const std::string& path);

}  // namespace platform
