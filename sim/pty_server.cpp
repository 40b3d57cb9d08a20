#include "sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string_view>

#include "sim/serial_lines.h"

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// One character at 9600 baud with start and stop bits: 10 bits.
constexpr std::chrono::nanoseconds kCharacterTime{1'000'000'000 / 960};
// How long a hang-up waits for the other side to take the last reply.
constexpr std::chrono::milliseconds kDrainLimit{2000};
// Bytes written to the master reach the slave's input queue a moment later.
constexpr std::chrono::milliseconds kDrainSettle{20};

volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void onStopSignal(int signal) { gStopSignal = signal; }

std::string errnoText() { return std::strerror(errno); }

timespec toTimespec(Clock::duration d) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return ts;
}

enum class Outcome { Continue, Stop, Failed };

// The slave sides of Unix 98 pseudo-terminals (/dev/pts/N) have these
// major device numbers.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

bool isPseudoTerminal(const struct stat& st) {
  return S_ISCHR(st.st_mode) && major(st.st_rdev) >= kPtySlaveMajorFirst &&
         major(st.st_rdev) <= kPtySlaveMajorLast;
}

class Server {
 public:
  Server(const ServerSettings& settings, Device& device, std::ostream& err)
      : settings_(settings), device_(device), err_(err) {}
  ~Server() { shutDown(); }

  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // False, with a message on err_, when the simulator cannot start.
  bool setUp(const ReadyNotice& ready);
  Outcome run();

 private:
  bool catchSignals();
  bool openTerminal();
  bool makeLink();
  Outcome waitUntil(Clock::time_point deadline);
  Outcome waitFor(short events);
  Outcome writeAll(std::string_view bytes);
  Outcome send(std::string_view bytes, std::chrono::milliseconds gap);
  Outcome flood();
  Outcome handleLine(const std::string& line);
  void log(const std::string& line);
  void drainToProgram();
  void shutDown();
  Outcome fail(const std::string& what) {
    err_ << "fe5680a-sim: " << what << '\n';
    return Outcome::Failed;
  }

  const ServerSettings& settings_;
  Device& device_;
  std::ostream& err_;
  sigset_t waitMask_{};  // the signal mask while waiting: stop signals open
  int master_ = -1;
  int slave_ = -1;
  int log_ = -1;
  bool logFailed_ = false;
  bool linked_ = false;
  std::string slavePath_;
  LineAssembler assembler_;
  Clock::time_point inReady_{};
  Clock::time_point outReady_{};
};

bool Server::catchSignals() {
  // Stop signals stay blocked except inside ppoll, so one that arrives
  // between a check of gStopSignal and the next wait is not lost.
  sigset_t stops;
  sigemptyset(&stops);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stops, s);
  sigset_t before;
  if (sigprocmask(SIG_BLOCK, &stops, &before) != 0) return false;
  waitMask_ = before;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) {
    sigdelset(&waitMask_, s);
    if (sigaction(s, &action, nullptr) != 0) return false;
  }
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}

bool Server::openTerminal() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    fail("cannot open a pseudo-terminal: " + errnoText());
    return false;
  }
  std::array<char, 128> name{};
  if (ptsname_r(master_, name.data(), name.size()) != 0) {
    fail("cannot name the pseudo-terminal: " + errnoText());
    return false;
  }
  slavePath_ = name.data();
  slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    fail(slavePath_ + ": " + errnoText());
    return false;
  }
  termios raw{};
  if (tcgetattr(slave_, &raw) != 0) {
    fail(slavePath_ + ": " + errnoText());
    return false;
  }
  cfmakeraw(&raw);
  raw.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&raw, B9600);
  cfsetospeed(&raw, B9600);
  if (tcsetattr(slave_, TCSANOW, &raw) != 0) {
    fail(slavePath_ + ": " + errnoText());
    return false;
  }
  const int flags = fcntl(master_, F_GETFL);
  if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
    fail("pseudo-terminal: " + errnoText());
    return false;
  }
  return true;
}

bool Server::makeLink() {
  const std::string& path = settings_.linkPath;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      fail(path + ": exists and is not a symbolic link");
      return false;
    }
    // Only a link of no use to anyone (dangling) or one to a pseudo-terminal
    // (a simulator's) may go: a link to a real port is someone's set-up, and
    // replacing it would quietly send the program elsewhere.
    struct stat target {};
    const bool dangling = stat(path.c_str(), &target) != 0 && (errno == ENOENT || errno == ENOTDIR);
    if (!dangling && !isPseudoTerminal(target)) {
      std::array<char, 4096> to{};
      const ssize_t n = readlink(path.c_str(), to.data(), to.size() - 1);
      fail(path + " -> " + std::string(to.data(), n > 0 ? static_cast<std::size_t>(n) : 0) +
           ": not a pseudo-terminal; the link is left alone (remove it to use this name)");
      return false;
    }
  }
  // A link made aside and renamed into place replaces a stale one in one
  // step: whoever looks at the path sees the old link or the new one.
  const std::string temp = path + ".sim-" + std::to_string(getpid());
  ::unlink(temp.c_str());
  if (symlink(slavePath_.c_str(), temp.c_str()) != 0) {
    fail(path + ": cannot make the link: " + errnoText());
    return false;
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    fail(path + ": " + errnoText());
    ::unlink(temp.c_str());
    return false;
  }
  linked_ = true;
  return true;
}

bool Server::setUp(const ReadyNotice& ready) {
  // Paced characters are about 1 ms apart; the default 50 us of timer slack
  // would make every wait late and the lateness add up over a reply.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  if (!catchSignals()) {
    fail("cannot set up signal handling: " + errnoText());
    return false;
  }
  if (settings_.logPath) {
    log_ = ::open(settings_.logPath->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (log_ < 0) {
      fail(*settings_.logPath + ": " + errnoText());
      return false;
    }
  }
  return openTerminal() && makeLink() && ready(slavePath_);
}

Outcome Server::waitUntil(Clock::time_point deadline) {
  for (;;) {
    if (gStopSignal != 0) return Outcome::Stop;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return Outcome::Continue;
    const timespec ts = toTimespec(deadline - now);
    ppoll(nullptr, 0, &ts, &waitMask_);
  }
}

Outcome Server::waitFor(short events) {
  for (;;) {
    if (gStopSignal != 0) return Outcome::Stop;
    pollfd p{master_, events, 0};
    const int n = ppoll(&p, 1, nullptr, &waitMask_);
    if (n < 0 && errno != EINTR) return fail("poll: " + errnoText());
    if (n > 0) return Outcome::Continue;
  }
}

Outcome Server::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return fail("pseudo-terminal write: " + errnoText());
    // The other side's input queue is full: wait until it reads.
    const Outcome o = waitFor(POLLOUT);
    if (o != Outcome::Continue) return o;
  }
  return Outcome::Continue;
}

Outcome Server::send(std::string_view bytes, std::chrono::milliseconds gap) {
  if (gap.count() > 0) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      Outcome o = waitUntil(Clock::now() + gap);
      if (o == Outcome::Continue) o = writeAll(bytes.substr(i, 1));
      if (o != Outcome::Continue) return o;
    }
    return Outcome::Continue;
  }
  if (!settings_.pace) return writeAll(bytes);
  // The whole reply is queued now; each character appears when its last bit
  // would have arrived. Counting from the schedule, not from the moment a
  // wait ended, keeps oversleeping from adding up.
  const Clock::time_point queued = Clock::now();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    outReady_ = std::max(outReady_, queued) + kCharacterTime;
    Outcome o = waitUntil(outReady_);
    if (o == Outcome::Continue) o = writeAll(bytes.substr(i, 1));
    if (o != Outcome::Continue) return o;
  }
  return Outcome::Continue;
}

Outcome Server::flood() {
  // Until a stop signal: once the other side stops reading, writeAll waits
  // for room that never comes, with the stop signals open.
  const std::string chunk(4096, kFloodByte);
  for (;;) {
    const Outcome o = writeAll(chunk);
    if (o != Outcome::Continue) return o;
  }
}

void Server::log(const std::string& line) {
  if (log_ < 0) return;
  // One write per line with O_APPEND: a reader never sees half a line.
  const std::string text = escapeForLog(line) + "\n";
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(log_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (!logFailed_) err_ << "fe5680a-sim: log: " << errnoText() << '\n';
      logFailed_ = true;
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Server::drainToProgram() {
  // A hang-up throws away whatever the other side has not read yet, so give
  // it the chance to take the last reply first. Our own slave descriptor
  // shares its input queue, which lets us watch it.
  const Clock::time_point start = Clock::now();
  if (waitUntil(start + kDrainSettle) != Outcome::Continue) return;
  for (;;) {
    int queued = 0;
    if (ioctl(slave_, TIOCINQ, &queued) != 0 || queued == 0) return;
    if (Clock::now() - start >= kDrainLimit) return;
    if (waitUntil(Clock::now() + std::chrono::milliseconds(5)) != Outcome::Continue) return;
  }
}

Outcome Server::handleLine(const std::string& line) {
  log(line);
  const Reply reply = device_.handle(line);
  if (!reply.bytes.empty() || reply.flood) {
    Outcome o = waitUntil(Clock::now() + settings_.replyDelay);
    if (o == Outcome::Continue) o = send(reply.bytes, reply.characterGap);
    if (o == Outcome::Continue && reply.flood) o = flood();
    if (o != Outcome::Continue) return o;
  }
  if (reply.hangUp) {
    drainToProgram();
    shutDown();
    return Outcome::Stop;
  }
  return Outcome::Continue;
}

Outcome Server::run() {
  std::array<unsigned char, 512> buffer{};
  for (;;) {
    Outcome o = waitFor(POLLIN);
    if (o != Outcome::Continue) return o;
    const ssize_t n = ::read(master_, buffer.data(), buffer.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return fail("pseudo-terminal read: " + (n == 0 ? std::string("end of file") : errnoText()));
    const Clock::time_point arrived = Clock::now();
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
      if (settings_.pace) {
        // A byte is handled once its wire time has passed since the later
        // of its arrival and the end of the byte before it.
        inReady_ = std::max(inReady_, arrived) + kCharacterTime;
        o = waitUntil(inReady_);
        if (o != Outcome::Continue) return o;
      }
      const std::optional<std::string> line = assembler_.feed(buffer[i]);
      if (!line) continue;
      o = handleLine(*line);
      if (o != Outcome::Continue) return o;
    }
  }
}

void Server::shutDown() {
  // The master first: closing it hangs up every opener of the slave side.
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  master_ = slave_ = -1;
  if (linked_) {
    // Only our own link: another simulator may have replaced it meanwhile.
    std::array<char, 256> target{};
    const ssize_t n = readlink(settings_.linkPath.c_str(), target.data(), target.size() - 1);
    if (n > 0 && std::string_view(target.data(), static_cast<std::size_t>(n)) == slavePath_) {
      ::unlink(settings_.linkPath.c_str());
    }
    linked_ = false;
  }
  if (log_ >= 0) ::close(log_);
  log_ = -1;
}

}  // namespace

int serve(const ServerSettings& settings, Device& device, const ReadyNotice& ready,
          std::ostream& err) {
  Server server(settings, device, err);
  if (!server.setUp(ready)) return 1;
  return server.run() == Outcome::Failed ? 1 : 0;
}

}  // namespace sim
