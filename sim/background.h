#pragma once
// --background: the simulator goes on in a process of its own, and the
// command that started it returns once the link is made, so a script can
// use the link on the next line.

#include <ostream>

namespace sim {

/// What detach() leaves in each of the two processes.
struct Detached {
  bool inChild = false;
  /// In the starting process: the status to exit with at once.
  int exitStatus = 0;
  /// In the child: where announceReady() tells the starting process.
  int readyFd = -1;
};

/// Forks a child in a session of its own (keyboard signals and the
/// terminal's hang-up that end the caller's job do not reach it), which goes
/// on to set up and serve. The starting process waits until the child is
/// ready and then prints the child's PID as one line on `out` (status 0), or
/// until the child ends first: then the child has said why on the standard
/// error both share, and its status (1 if it was 0) is the one to exit with.
/// If the PID cannot be written, the child is stopped with SIGTERM and the
/// status is 1.
Detached detach(std::ostream& out, std::ostream& err);

/// In the child, once the link is made: standard input and output go to
/// /dev/null, and so does standard error when it is a pipe or a socket (a
/// caller reading them to their end, as `$(...)` does, is not kept waiting;
/// a terminal or a file keeps the later messages). Then the starting process
/// is told. False, with a
/// message on `err`, when it cannot be told (it is gone, say); nobody then
/// knows of this simulator and it should end.
bool announceReady(int readyFd, std::ostream& err);

}  // namespace sim
