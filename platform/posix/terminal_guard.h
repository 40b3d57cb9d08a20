#pragma once
// Terminal settings that every way out of the program puts back: the
// keyboard's, taken into raw mode, and the serial port's, set for the line;
// and the files every way out removes: the port's lock file; and the
// screen, which gets its own colours back and a fresh line.

#include <string>

#include <termios.h>

namespace platform {

enum class GuardedTerminal {
  /// The operator's terminal: also handed back while the program is stopped
  /// (SIGTSTP), and `changed` taken again on SIGCONT once the program is in
  /// the terminal's foreground.
  Keyboard,
  /// A serial port: `saved` is put back only when the program ends, and
  /// its exclusive mode (TIOCEXCL) taken off.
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

/// Registers a file that the program made and every way out removes (at
/// exit and by the handlers below; only in the process that registered it).
/// Call it once the file exists. Gives a slot number for releaseFile, or -1
/// when every slot is taken or the path is too long (the file then stays
/// when a signal ends the program).
int guardFile(const std::string& path);

/// Takes the file's guard off, with every signal blocked; removes the file
/// first when `remove`. -1 does nothing.
void releaseFile(int slot, bool remove);

/// Registers the screen a console writes to, so that every way out that
/// ends the program (exit, the signals below) first writes handBackText
/// to it. Gives a slot for updateScreen and releaseScreen, or -1 when every
/// slot is taken.
int guardScreen(int fd);

/// What the screen shows by now (see ScreenPosition); safe to call between
/// any two writes, a signal handler reads it.
void updateScreen(int slot, bool coloured, bool atLineStart);

/// The terminal's bracketed paste mode, as a console turns it on and off.
inline constexpr char kPasteModeOn[] = "\x1b[?2004h";
inline constexpr char kPasteModeOff[] = "\x1b[?2004l";

/// The screen's terminal has bracketed paste on (kPasteModeOn written):
/// every way out that ends the program writes kPasteModeOff first, with the
/// colours; a stop (SIGTSTP) writes it before the keyboard goes back, and
/// SIGCONT, once the keyboard is taken again, kPasteModeOn.
void updateScreenPaste(int slot, bool on);

/// Takes the guard off the screen (its owner has handed it back itself).
/// -1 does nothing.
void releaseScreen(int slot);

/// Hands back every guarded screen, then puts back the saved settings of
/// every guarded terminal (write, poll, fcntl and tcsetattr only; safe in a
/// signal handler). A screen gets up to a second to take the few bytes, as
/// a terminal read a moment late still should; no way out waits longer for
/// a terminal nobody reads.
void restoreGuardedTerminals() noexcept;

/// Installs, once: an atexit handler that restores and removes; for every
/// signal whose default action ends the process (SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP,
/// SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGALRM, SIGTERM,
/// SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS
/// and the real-time signals) a handler that restores, removes and then lets the
/// signal take its default action, so the exit status still reports it; for
/// SIGTSTP one that hands the keyboard back (bracketed paste off) and then
/// stops; for SIGCONT one that takes the keyboard again (and paste mode). Only signals still at their default action
/// are taken over; ignored ones stay ignored.
void installTerminalRestore();

}  // namespace platform

