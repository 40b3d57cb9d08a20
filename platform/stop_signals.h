#pragma once
// The user's or the system's request that the program end, taken as a
// request to stop after the work in progress, for a program that repeats
// something until it is told to end.

#include <chrono>

namespace platform {

/// While an object lives, the requests to end are caught: they only set the
/// request (and cut a wait short); whatever the program is doing, a status
/// query on the line included, runs to its end. POSIX: SIGINT (Ctrl-C) and
/// SIGTERM, except one the program was started with ignored (a shell's
/// background job), which stays ignored. Windows: Ctrl-C, Ctrl-Break and
/// the console window closing, which leaves the program the few seconds
/// the system gives to finish. What handled them before comes back when
/// the object goes. One object at a time.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  bool requested() const;
  /// Waits for `duration`, or less when a stop is requested meanwhile (or
  /// was already). True when a stop is requested.
  bool waitFor(std::chrono::steady_clock::duration duration) const;
};

}  // namespace platform
