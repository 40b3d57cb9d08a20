// A peer for the bench, not part of the program: the least a client of the
// device has to do, built with the same compiler and flags, so that bench/run
// can set the program's figures beside it on the same machine in the same run.
//
//   peer_client first-byte PATH     opens PATH, sets 9600 baud raw, writes "S"
//   peer_client status-lines PATH   opens PATH likewise; for each "S" on standard
//                                   input a status query and its reply as one
//                                   line on standard output ("... hex")
//
// Nothing else: no configuration file, no locks, no checks, no screen but
// those lines.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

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

// Per "S" read from standard input: "S" and CR written, the reply read to
// its second CR (a wait and a read, as the program does per query), and the
// two items written as one line to standard output, the terminal, through
// stdio's line buffering. A byte after the second CR (its LF) belongs to the
// next reply, where it is dropped.
int statusLines(int fd) {
  std::string item[2];
  int c = 0;
  while ((c = std::getchar()) != EOF) {
    if (c != 'S') continue;
    if (::write(fd, "S\r", 2) != 2) return 1;
    item[0].clear();
    item[1].clear();
    for (int ended = 0; ended < 2;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 2000) != 1) return 1;
      char buffer[256];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) return 1;
      for (ssize_t k = 0; k < n; ++k) {
        if (buffer[k] == '\r' && ended < 2) {
          ++ended;
        } else if (buffer[k] != '\n' && ended < 2) {
          item[ended] += buffer[k];
        }
      }
    }
    std::printf("%s %s hex\r\n", item[0].c_str(), item[1].c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "first-byte") == 0) {
    const int fd = openRaw(argv[2]);
    return fd >= 0 && ::write(fd, "S", 1) == 1 ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "status-lines") == 0) {
    const int fd = openRaw(argv[2]);
    return fd >= 0 ? statusLines(fd) : 1;
  }
  std::fprintf(stderr, "usage: peer_client first-byte PATH | status-lines PATH\n");
  return 2;
}
