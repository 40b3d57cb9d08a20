#include "sim/background.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace sim {
namespace {

constexpr char kReady = 'R';

std::string errnoText() { return std::strerror(errno); }

// The child's exit status; -1 when it could not be had.
int waitForChild(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

Detached detach(std::ostream& out, std::ostream& err) {
  out.flush();
  err.flush();
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    err << "fe5680a-sim: cannot start in the background: " << errnoText() << '\n';
    return Detached{false, 1, -1};
  }
  const pid_t child = ::fork();
  if (child < 0) {
    err << "fe5680a-sim: cannot start in the background: " << errnoText() << '\n';
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return Detached{false, 1, -1};
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    ::setsid();  // cannot fail: a fresh child leads no process group
    return Detached{true, 0, pipeFds[1]};
  }

  ::close(pipeFds[1]);
  char byte = 0;
  ssize_t n = 0;
  do {
    n = ::read(pipeFds[0], &byte, 1);
  } while (n < 0 && errno == EINTR);
  ::close(pipeFds[0]);
  if (n == 1 && byte == kReady) {
    // A reader that has gone must not kill us before we can stop the child.
    std::signal(SIGPIPE, SIG_IGN);
    out << child << '\n' << std::flush;
    if (out) return Detached{false, 0, -1};
    err << "fe5680a-sim: standard output: write error; the simulator is stopped\n";
    ::kill(child, SIGTERM);
    waitForChild(child);
    return Detached{false, 1, -1};
  }
  // The child ended (or closed the pipe) without being ready: it has said
  // why, unless it died of a signal.
  const int status = waitForChild(child);
  if (status > 0) return Detached{false, status, -1};
  err << "fe5680a-sim: the simulator ended before its link was made\n";
  return Detached{false, 1, -1};
}

bool announceReady(int readyFd, std::ostream& err) {
  struct stat st {};
  const bool errorIsPipe =
      ::fstat(STDERR_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0 ||
      (errorIsPipe && ::dup2(null, STDERR_FILENO) < 0)) {
    err << "fe5680a-sim: /dev/null: " << errnoText() << '\n';
    if (null >= 0) ::close(null);
    ::close(readyFd);
    return false;
  }
  if (null > STDERR_FILENO) ::close(null);
  ssize_t n = 0;
  do {
    n = ::write(readyFd, &kReady, 1);
  } while (n < 0 && errno == EINTR);
  const int writeErrno = errno;
  ::close(readyFd);
  if (n == 1) return true;
  errno = writeErrno;
  err << "fe5680a-sim: the starting process is gone (" << errnoText() << "); stopping\n";
  return false;
}

}  // namespace sim
