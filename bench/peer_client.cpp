// A peer for the bench, not part of the program: the least a client of the
// device has to do, built with the same compiler and flags, so that bench/run
// can set the program's figures beside it on the same machine in the same run.
//
//   peer_client first-byte PATH          opens PATH, sets 9600 baud raw, writes "S"
//   peer_client status-rate PATH COUNT   COUNT status round trips: "S" and CR
//                                        written, the reply read to its second CR;
//                                        prints "peer_status_per_s N" and
//                                        "peer_status_cpu_us N" (CPU per query)
//
// Nothing else: no configuration file, no locks, no checks, no screen.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int openRaw(const char* path) {
  const int fd = ::open(path, O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return -1;
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, B9600);
  ::cfsetospeed(&t, B9600);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) return -1;
  return fd;
}

double clockSeconds(clockid_t clock) {
  timespec ts{};
  ::clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// One write, then a wait and a read until the reply's two items have ended,
// as the program does per query. A byte after the second CR (its LF) counts
// towards the next reply, where the program drops it too.
int statusRate(int fd, long count) {
  long pendingEnds = 0;  // item ends read ahead of their query
  const double t0 = clockSeconds(CLOCK_MONOTONIC);
  const double cpu0 = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
  for (long i = 0; i < count; ++i) {
    if (::write(fd, "S\r", 2) != 2) return 1;
    long ends = pendingEnds;
    pendingEnds = 0;
    while (ends < 2) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 2000) != 1) return 1;
      char buffer[256];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) return 1;
      for (ssize_t k = 0; k < n; ++k) {
        if (buffer[k] != '\r') continue;
        if (ends < 2) {
          ++ends;
        } else {
          ++pendingEnds;
        }
      }
    }
  }
  const double n = static_cast<double>(count);
  std::printf("peer_status_per_s %.0f\npeer_status_cpu_us %.1f\n", n / (clockSeconds(CLOCK_MONOTONIC) - t0),
              (clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / n * 1e6);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "first-byte") == 0) {
    const int fd = openRaw(argv[2]);
    return fd >= 0 && ::write(fd, "S", 1) == 1 ? 0 : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "status-rate") == 0) {
    const int fd = openRaw(argv[2]);
    const long count = std::atol(argv[3]);
    return fd >= 0 && count > 0 ? statusRate(fd, count) : 1;
  }
  std::fprintf(stderr, "usage: peer_client first-byte PATH | status-rate PATH COUNT\n");
  return 2;
}
