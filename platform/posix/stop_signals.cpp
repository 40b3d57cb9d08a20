#include "platform/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace platform {
namespace {

volatile std::sig_atomic_t stopRequested = 0;
// Written by the handler so that a poll() waiting on it wakes up; both ends
// non-blocking, so a handler never blocks on a full pipe.
int wakePipe[2] = {-1, -1};
struct sigaction previousInt, previousTerm;

void onStopSignal(int) {
  const int saved = errno;
  stopRequested = 1;
  if (wakePipe[1] >= 0) (void)!::write(wakePipe[1], "s", 1);
  errno = saved;
}

}  // namespace

StopSignals::StopSignals() {
  stopRequested = 0;
  if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking call sees EINTR, and the platform's calls
  // retry on it, so nothing in progress is cut off.
  action.sa_flags = 0;
  // One the caller ignores stays ignored, as a shell's background jobs
  // ignore SIGINT: a Ctrl-C meant for the foreground must not end them.
  for (auto [signal, previous] : {std::pair{SIGINT, &previousInt}, std::pair{SIGTERM, &previousTerm}}) {
    if (::sigaction(signal, nullptr, previous) == 0 && previous->sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

StopSignals::~StopSignals() {
  ::sigaction(SIGINT, &previousInt, nullptr);
  ::sigaction(SIGTERM, &previousTerm, nullptr);
  for (int& fd : wakePipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

bool StopSignals::requested() const { return stopRequested != 0; }

bool StopSignals::waitFor(std::chrono::steady_clock::duration duration) const {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + duration;
  while (!requested()) {
    const auto left = deadline - steady_clock::now();
    if (left <= steady_clock::duration::zero()) break;
    const auto ns = duration_cast<nanoseconds>(left);
    timespec timeout{static_cast<time_t>(ns.count() / 1'000'000'000),
                     static_cast<long>(ns.count() % 1'000'000'000)};
    pollfd wake{wakePipe[0], POLLIN, 0};
    if (::ppoll(&wake, wakePipe[0] >= 0 ? 1 : 0, &timeout, nullptr) > 0) {
      char drained[16];
      while (::read(wakePipe[0], drained, sizeof drained) > 0) {
      }
    }
  }
  return requested();
}

}  // namespace platform
