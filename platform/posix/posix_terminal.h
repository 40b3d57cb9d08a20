#pragma once
// The console on a POSIX terminal (or on plain pipes and files).

#include <cstddef>
#include <string_view>

#include <termios.h>

#include "platform/buffered_console.h"
#include "platform/screen_position.h"

namespace platform {

/// Console over two file descriptors, drawing with ANSI sequences.
///
/// When inFd is a terminal it is switched to raw mode (no line editing, no
/// echo, no signal keys: Ctrl-C arrives as the key "\x03"; no flow control;
/// no output processing) and restored on destruction, at std::exit and on
/// the fatal signals (see installExitHandlers); when outFd is a terminal
/// too, its bracketed paste mode goes on with raw mode and off with it (a
/// paste is one key then, see KeyDecoder). At every one of these ways
/// out the screen is handed back too (handBack): the terminal's own colours
/// (SGR 0) if the program set any, and a line end if the cursor is not in
/// column 1, so that the shell's prompt starts a fresh line in its usual
/// colours; the screen content stays as the program left it. At std::exit
/// the pending output of every live terminal is written first, so the
/// program may end with std::exit right after drawing. While the program is
/// stopped (SIGTSTP) the terminal has its own settings back.
///
/// When inFd is not a terminal (a pipe or a file), its bytes are the keys
/// typed, in order; a lone Esc at the end of the input is the Esc key; CR, LF
/// and CR LF each end a line once; at the end of the input pollKey gives
/// EndOfInput (every time) and readLine gives the partial line, or EndOfInput
/// when nothing was typed on it. A terminal that hangs up also ends the
/// input.
///
/// Output: the ANSI sequences and buffering of BufferedConsole, written out
/// on destruction too. A write the screen takes only in part goes on where
/// it stopped (waiting while a non-blocking screen is full); one that fails
/// for any other reason than EINTR and EAGAIN loses the screen (see
/// Console::screenLost).
///
/// Keys: as BufferedConsole; only a lone Esc at the end of what has arrived
/// is waited for. On a terminal a break drops every key typed ahead (the
/// terminal's input queue too).
///
/// Nothing here prints errors or ends the program.
class PosixTerminal : public BufferedConsole {
 public:
  explicit PosixTerminal(int inFd = 0, int outFd = 1);
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  /// Makes every way out restore the terminals in raw mode: an atexit
  /// handler, and the signal handlers of installTerminalRestore (every signal
  /// that ends the process restores and then takes its default action;
  /// SIGTSTP hands the keyboard back before the stop, SIGCONT takes it
  /// again). Called by the constructor; calling it again does nothing.
  static void installExitHandlers();

  /// Writes what is pending, then hands the screen back (see above). Once
  /// only; the destructor and std::exit call it. Nothing may be drawn after.
  void handBack();

 private:
  /// Reads the bytes available now (poll with `timeoutMs`, -1 waits) into
  /// the decoder. False when nothing could be read.
  bool pump(int timeoutMs) override;
  std::size_t writeSome(std::string_view bytes) override;
  bool keysTypedLive() const override { return raw_; }
  void discardTypedAhead() override;

  int inFd_;
  int outFd_;
  bool raw_ = false;
  int restoreSlot_ = -1;
  termios saved_{};
  /// What the bytes that reached the screen did to it; guarded in
  /// screenSlot_ for the signal handlers.
  ScreenPosition screen_;
  int screenSlot_ = -1;
  bool handedBack_ = false;
  /// Bracketed paste was turned on: handBack turns it off.
  bool pasteMode_ = false;
};

}  // namespace platform
