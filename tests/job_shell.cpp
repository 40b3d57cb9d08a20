// job_shell: the job control of an interactive shell, cut down to what the
// end-to-end tests need. It runs as the session leader on the test's
// pseudo-terminal and starts the command given in a process group of its
// own, in the terminal's foreground, so that a stop really stops it (the
// kernel drops stop signals for a process group no shell controls). Then:
//
// - when the command stops, it takes the terminal back and, as shells do,
//   puts back the terminal settings it found at its start (not with
//   --keep-settings, which shows what the command itself left);
// - SIGUSR1 is the test's "fg": the command gets the terminal back and is
//   continued;
// - when the command ends, job_shell ends the same way: the same exit
//   status, or killed by the same signal.
//
// The command's process id goes into ./program.pid.
//
//   job_shell [--keep-settings] PROGRAM [ARGUMENT...]

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

void ignoreJobSignals(void (*action)(int)) {
  for (int s : {SIGTTOU, SIGTTIN, SIGTSTP}) ::signal(s, action);
}

[[noreturn]] void endLike(int status) {
  if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
  const int signal = WTERMSIG(status);
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  bool keepSettings = false;
  if (argc > first && std::strcmp(argv[first], "--keep-settings") == 0) {
    keepSettings = true;
    ++first;
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: job_shell [--keep-settings] PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  termios found{};
  if (::tcgetattr(0, &found) != 0) {
    std::perror("job_shell: tcgetattr");
    return 2;
  }
  ignoreJobSignals(SIG_IGN);
  sigset_t fg;
  sigemptyset(&fg);
  sigaddset(&fg, SIGUSR1);
  ::sigprocmask(SIG_BLOCK, &fg, nullptr);

  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("job_shell: fork");
    return 2;
  }
  if (child == 0) {
    // Both sides set the group and the foreground, so neither order races.
    ::setpgid(0, 0);
    ::tcsetpgrp(0, ::getpid());
    ignoreJobSignals(SIG_DFL);
    ::sigprocmask(SIG_UNBLOCK, &fg, nullptr);
    ::execv(argv[first], argv + first);
    std::perror(argv[first]);
    ::_exit(127);
  }
  ::setpgid(child, child);
  ::tcsetpgrp(0, child);
  {
    const std::string pid = std::to_string(child) + "\n";
    const int fd = ::open("program.pid.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size()) ||
        ::close(fd) != 0 || ::rename("program.pid.tmp", "program.pid") != 0) {
      std::perror("job_shell: program.pid");
    }
  }

  for (;;) {
    int status = 0;
    const pid_t changed = ::waitpid(child, &status, WUNTRACED | WNOHANG);
    if (changed == child) {
      if (!WIFSTOPPED(status)) endLike(status);
      ::tcsetpgrp(0, ::getpgrp());
      if (!keepSettings) ::tcsetattr(0, TCSADRAIN, &found);
    }
    const timespec tick{0, 5'000'000};
    if (::sigtimedwait(&fg, nullptr, &tick) == SIGUSR1) {
      ::tcsetpgrp(0, child);
      ::kill(-child, SIGCONT);
    }
  }
}
