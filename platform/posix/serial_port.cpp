#include "platform/serial_port.h"

#include <cstdlib>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include "platform/buffered_serial_port.h"
#include "platform/posix/posix_serial_port.h"
#include "platform/posix/terminal_guard.h"
#include "platform/posix/terminal_owner.h"
#include "platform/posix/uucp_lock.h"

namespace platform {

namespace {

std::string errorText(int error) { return std::strerror(error); }

ReadResult failed(std::string reason) { return {ReadResult::Kind::Failed, 0, std::move(reason)}; }

/// Sets or clears modem-control lines. Pseudo-terminals have none and
/// answer ENOTTY or EINVAL, which is fine.
bool setModemLine(int fd, unsigned long request, int line) {
  return ::ioctl(fd, request, &line) == 0 || errno == ENOTTY || errno == EINVAL;
}

class PosixSerialPort final : public BufferedSerialPort {
 public:
  /// `guard`: the terminal_guard slot that puts the port's settings back;
  /// `lock`: the lock file, if one was taken, removed after the close.
  PosixSerialPort(int fd, int guard, std::unique_ptr<PortLockFile> lock)
      : fd_(fd), guard_(guard), lock_(std::move(lock)) {}
  ~PosixSerialPort() override { close(); }

  WriteResult write(std::string_view bytes) override;
  void close() override;

 private:
  bool isOpen() const override { return fd_ >= 0; }
  /// One read() takes all that has arrived.
  ReadResult receive(unsigned char* buffer, std::size_t size, Clock::time_point deadline,
                     std::size_t& count) override;

  int fd_;
  int guard_;
  std::unique_ptr<PortLockFile> lock_;
};

WriteResult PosixSerialPort::write(std::string_view bytes) {
  if (fd_ < 0) return {false, "port closed"};
  // The port is a terminal (open refuses anything else), and writes to a
  // terminal never raise SIGPIPE, so no signal guard is needed here.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, -1) < 0) {
        if (errno == EINTR) continue;
        return {false, errorText(errno)};
      }
      if ((p.revents & POLLHUP) != 0) return {false, "hang-up"};
      if ((p.revents & (POLLERR | POLLNVAL)) != 0) return {false, errorText(EIO)};
      continue;
    }
    if (n < 0 && (errno == EIO || errno == EPIPE)) return {false, "hang-up"};
    return {false, n < 0 ? errorText(errno) : errorText(EIO)};
  }
  return {true, {}};
}

ReadResult PosixSerialPort::receive(unsigned char* buffer, std::size_t size,
                                    Clock::time_point deadline, std::size_t& count) {
  const bool unlimited = deadline == kNoDeadline;
  for (;;) {
    int waitMs = -1;
    if (!unlimited) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      waitMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, waitMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return failed(errorText(errno));
    }
    if (ready == 0) return {ReadResult::Kind::TimedOut, 0, {}};
    if ((p.revents & POLLNVAL) != 0) return failed(errorText(EBADF));
    // Read even on POLLHUP: bytes that came before the hang-up come first.
    const ssize_t n = ::read(fd_, buffer, size);
    if (n > 0) {
      count = static_cast<std::size_t>(n);
      return {ReadResult::Kind::Byte, 0, {}};
    }
    if (n == 0) return failed("hang-up");
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if ((p.revents & (POLLHUP | POLLERR)) != 0) return failed("hang-up");
      continue;
    }
    if (errno == EIO) return failed("hang-up");
    return failed(errorText(errno));
  }
}

void PosixSerialPort::close() {
  if (fd_ < 0) return;
  setModemLine(fd_, TIOCMBIC, TIOCM_DTR);
  // Anyone may open it again (the exclusive mode would outlive us on a
  // pseudo-terminal whose other end stays open).
  ::ioctl(fd_, TIOCNXCL);
  // As serial tools do: the next user of the port finds it as we did.
  releaseTerminal(guard_, /*restore=*/true);
  guard_ = -1;
  ::close(fd_);
  fd_ = -1;
  if (lock_) lock_->release();
}

OpenResult refuse(int fd, const std::string& path, OpenFailure failure, const std::string& why,
                  int guard = -1) {
  releaseTerminal(guard, /*restore=*/true);
  if (fd >= 0) ::close(fd);
  OpenResult refused;
  refused.reason = path + ": " + why;
  refused.failure = failure;
  return refused;
}

/// What a failed open(2) means for the caller.
OpenFailure openFailureOf(int error) {
  switch (error) {
    case EACCES: return OpenFailure::NoPermission;
    case ENOENT: case ENOTDIR: case ENXIO: case ENODEV: return OpenFailure::NotFound;
    case EBUSY: return OpenFailure::InUse;
    case EISDIR: return OpenFailure::NotAPort;
    default: return OpenFailure::Other;
  }
}

}  // namespace

std::optional<std::string> serialPortPath(std::string_view name) {
  const std::optional<std::string> local = comPortName(name);
  if (!local) return std::nullopt;
  // lstat: a dangling link counts as present, so opening it fails with the
  // reason instead of quietly falling back to the machine's own port.
  struct stat st {};
  if (::lstat(local->c_str(), &st) == 0) return "./" + *local;
  return "/dev/ttyS" + std::to_string(comPortNumber(*local) - 1);
}

namespace {

constexpr const char* kConsole = "the console or a virtual terminal, not a serial port";

/// The device the path leads to, every link followed; the path itself when
/// that cannot be worked out.
std::string resolved(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string result(real);
  std::free(real);
  return result;
}

/// Who holds the port, from the process table: the first process other than
/// this one that has it open.
PortHolder openerOf(const TerminalUsers& users) {
  if (users.openers.empty()) return {};
  return {users.openers.front().pid, users.openers.front().command, {}};
}

std::string inUse(const PortHolder& holder) {
  if (holder.pid == 0) return "in use by another program";
  return "in use by another program: process " + std::to_string(holder.pid) + " (" + holder.program + ")";
}

/// The port as it is being opened: what a refusal must undo.
struct Opening {
  const std::string& path;
  int fd = -1;
  int guard = -1;
  bool madeExclusive = false;

  OpenResult refuse(OpenFailure failure, const std::string& why, PortHolder holder = {}) {
    // The exclusive mode goes only where we set it: one found set is
    // another opener's.
    if (madeExclusive) ::ioctl(fd, TIOCNXCL);
    OpenResult refused = platform::refuse(fd, path, failure, why, guard);
    refused.holder = std::move(holder);
    return refused;
  }
};

}  // namespace

OpenResult openSerialPort(const std::string& path) { return openPosixSerialPort(path, {}); }

OpenResult openPosixSerialPort(const std::string& path, const PosixPortSystem& system) {
  // The console and the virtual terminals are not even opened; the check
  // on the opened descriptor below holds against a name that changed since.
  // /dev/tty is always the opener's own terminal, or none: the open says
  // which.
  struct stat named {};
  const DeviceNumber devTty{5, 0};
  if (::stat(path.c_str(), &named) == 0 && S_ISCHR(named.st_mode)) {
    const DeviceNumber number{major(named.st_rdev), minor(named.st_rdev)};
    if (isConsoleOrVirtualTerminal(number) && !(number == devTty)) {
      return refuse(-1, path, OpenFailure::NotAPort, kConsole);
    }
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    // Busy: another opener made the port exclusive.
    if (error == EBUSY && S_ISCHR(named.st_mode)) {
      const TerminalUsers users =
          findTerminalUsers({major(named.st_rdev), minor(named.st_rdev)}, system.processTable);
      OpenResult refused = refuse(-1, path, OpenFailure::InUse, inUse(openerOf(users)));
      refused.holder = openerOf(users);
      return refused;
    }
    return refuse(-1, path, openFailureOf(error), errorText(error));
  }
  Opening opening{path, fd};

  struct stat st {};
  if (::fstat(fd, &st) != 0) return opening.refuse(OpenFailure::Other, errorText(errno));
  if (!S_ISCHR(st.st_mode) || ::isatty(fd) == 0) {
    return opening.refuse(OpenFailure::NotAPort, "not a serial port (not a terminal)");
  }
  // Before anything is written or set: a stale link to a reused /dev/pts
  // number may well lead to the operator's own terminal.
  if (isOwnTerminal(fd)) {
    return opening.refuse(OpenFailure::NotAPort, "the program's own terminal, not a serial port");
  }
  const DeviceNumber number{major(st.st_rdev), minor(st.st_rdev)};
  if (isConsoleOrVirtualTerminal(number)) return opening.refuse(OpenFailure::NotAPort, kConsole);
  // Our own flock first: it holds whatever name led to the device.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return opening.refuse(OpenFailure::Other, errorText(errno));
    const PortHolder holder = openerOf(findTerminalUsers(number, system.processTable));
    return opening.refuse(OpenFailure::InUse, inUse(holder), holder);
  }
  // Exclusive before the process table is read: whoever is not in it by
  // then can no longer open the port (root excepted).
  int foundExclusive = 0;
  if (::ioctl(fd, TIOCGEXCL, &foundExclusive) != 0) foundExclusive = 0;
  opening.madeExclusive = foundExclusive == 0 && ::ioctl(fd, TIOCEXCL) == 0;

  // One pass over the process table for every check that needs it.
  const TerminalUsers users = findTerminalUsers(number, system.processTable);
  if (users.controlling) {
    return opening.refuse(OpenFailure::NotAPort, "the controlling terminal of process " +
                                                     std::to_string(users.controlling->pid) + " (" +
                                                     users.controlling->command + "), not a serial port");
  }
  // The lock files of serial programs that take no flock (minicom).
  PortLockResult locked = lockPort(path, resolved(path), system.lockDirectory,
                                   [&users](long pid) { return users.opens(pid); });
  if (!locked.refusal.empty()) {
    PortHolder holder{locked.holder, {}, locked.lockFile};
    if (holder.pid != 0) holder.program = processName(holder.pid, system.processTable);
    return opening.refuse(OpenFailure::InUse, locked.refusal, holder);
  }
  // A program that holds the port without any lock.
  if (!users.openers.empty()) {
    locked.lock.reset();
    const PortHolder holder = openerOf(users);
    return opening.refuse(OpenFailure::InUse, inUse(holder), holder);
  }

  termios t{};
  if (::tcgetattr(fd, &t) != 0) return opening.refuse(OpenFailure::Other, errorText(errno));
  const termios found = t;
  ::cfmakeraw(&t);
  // No flow control of either kind; bytes with a framing or parity fault and
  // breaks are dropped rather than handed on as NULs.
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
  t.c_iflag |= IGNBRK | IGNPAR;
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::cfsetispeed(&t, B9600) != 0 || ::cfsetospeed(&t, B9600) != 0) {
    return opening.refuse(OpenFailure::Other, errorText(errno));
  }
  // Guarded before the change, so that a signal right after it restores.
  opening.guard = guardTerminal(fd, found, t, GuardedTerminal::Line);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) return opening.refuse(OpenFailure::Other, errorText(errno));
  if (!setModemLine(fd, TIOCMBIS, TIOCM_DTR) || !setModemLine(fd, TIOCMBIC, TIOCM_RTS)) {
    return opening.refuse(OpenFailure::Other, errorText(errno));
  }
  // What an earlier run left in either direction (a reply to a command it
  // sent before it was killed) is not this run's: the first command starts
  // on an empty line. From here on nothing received is ever thrown away.
  if (::tcflush(fd, TCIOFLUSH) != 0) return opening.refuse(OpenFailure::Other, errorText(errno));
  OpenResult opened;
  opened.port = std::make_unique<PosixSerialPort>(fd, opening.guard, std::move(locked.lock));
  opened.warning = std::move(locked.warning);
  return opened;
}

}  // namespace platform
