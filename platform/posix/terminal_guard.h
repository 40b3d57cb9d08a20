#pragma once
// Terminal settings that every way out of the program puts back: the
// keyboard's, taken into raw mode, and the serial port's, set for the line.

#include <termios.h>

namespace platform {

enum class GuardedTerminal {
  /// The operator's terminal: also handed back while the program is stopped
  /// (SIGTSTP), and `changed` taken again on SIGCONT once the program is in
  /// the terminal's foreground.
  Keyboard,
  /// A serial port: `saved` is put back only when the program ends.
  Line,
};

/// Registers `fd`, whose settings were `saved` and are to become `changed`,
/// so that the handlers below put `saved` back; call it before changing the
/// settings, so that a signal arriving right after the change finds the
/// guard. Installs the handlers. Gives a slot number for releaseTerminal, or
/// -1 when every slot is taken (the terminal then goes unguarded).
int guardTerminal(int fd, const termios& saved, const termios& changed, GuardedTerminal kind);

/// Takes the guard off: with every signal blocked, so that no handler can
/// come in between, puts the saved settings back first when `restore`.
/// -1 does nothing.
void releaseTerminal(int slot, bool restore);

/// Puts back the saved settings of every guarded terminal (tcsetattr only;
/// safe in a signal handler).
void restoreGuardedTerminals() noexcept;

/// Installs, once: an atexit handler that restores; for every signal whose
/// default action ends the process (SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP,
/// SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGALRM, SIGTERM,
/// SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS
/// and the real-time signals) a handler that restores and then lets the
/// signal take its default action, so the exit status still reports it; for
/// SIGTSTP one that hands the keyboard back and then stops; for SIGCONT one
/// that takes the keyboard again. Only signals still at their default action
/// are taken over; ignored ones stay ignored.
void installTerminalRestore();

}  // namespace platform

