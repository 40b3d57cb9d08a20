#pragma once
// The console on a POSIX terminal (or on plain pipes and files).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <termios.h>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/line_editor.h"
#include "platform/screen_position.h"

namespace platform {

/// Console over two file descriptors, drawing with ANSI sequences.
///
/// When inFd is a terminal it is switched to raw mode (no line editing, no
/// echo, no signal keys: Ctrl-C arrives as the key "\x03"; no flow control;
/// no output processing) and restored on destruction, at std::exit and on
/// the fatal signals (see installExitHandlers). At every one of these ways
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
/// EndOfInput (every time) and readLine gives the partial line, or nullopt
/// when nothing was typed on it. A terminal that hangs up also ends the
/// input.
///
/// Output: clearScreen "\x1b[2J\x1b[H", moveToColumn(n) "\x1b[nG",
/// endLine "\r\n", colours as SGR codes of the PC palette (ansiColourCode).
/// It is buffered and written before every wait for a key, when about 4 KiB
/// have gathered, on flush() and on destruction. A write the screen takes
/// only in part goes on where it stopped (waiting while a non-blocking
/// screen is full); one that fails for any other reason than EINTR and
/// EAGAIN loses the screen (see Console::screenLost).
///
/// Nothing here prints errors or ends the program.
class PosixTerminal : public Console {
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

  /// The SGR foreground code of a PC palette index (0 black, 1 blue, 2 green,
  /// 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8..15 their bright
  /// forms): 30..37 and 90..97 in ANSI order. Background codes are 10 more.
  /// Indexes outside 0..15 are taken modulo 16.
  static int ansiColourCode(int colour);

  /// Writes what is pending, then hands the screen back (see above). Once
  /// only; the destructor and std::exit call it. Nothing may be drawn after.
  void handBack();

  void clearScreen() override;
  void setForeground(int colour) override;
  void setColours(int foreground, int background) override;
  void moveToColumn(int column) override;
  void write(std::string_view text) override;
  void endLine() override;

  /// Reads what has arrived without waiting; only a lone Esc at the end of
  /// it is given up to 25 ms for the rest of a key sequence to arrive.
  KeyPoll pollKey() override;
  void waitForKey() override;
  /// Line editing as LineEditor, sharing one history across calls. Keys come
  /// from the same queue as pollKey's, typed-ahead keys first.
  std::optional<std::string> readLine(std::size_t maxLength) override;
  /// Esc or Ctrl-C among the keys arrived so far. Never waits: an Esc still
  /// pending at the end counts once it has been pending for 25 ms. On a
  /// terminal every key typed ahead, read or not, is dropped with the break;
  /// from a pipe or a file the other keys stay.
  bool breakRequested() override;
  void flush() override;
  bool screenLost() const override { return screenLost_; }

 private:
  /// Reads the bytes available now (poll with `timeoutMs`, -1 waits) into
  /// the decoder. False when nothing could be read.
  bool pump(int timeoutMs);
  /// pump(0), then settles a pending Esc: waits out its 25 ms when
  /// `waitForEscape`, else resolves it only if its time is already up.
  void gather(bool waitForEscape);
  int escapeMillisecondsLeft() const;
  void put(std::string_view bytes);
  /// The screen failed: drop what is pending and end the input.
  void loseScreen();

  int inFd_;
  int outFd_;
  bool raw_ = false;
  int restoreSlot_ = -1;
  termios saved_{};
  KeyDecoder decoder_;
  bool inputEnded_ = false;
  bool screenLost_ = false;
  std::optional<std::chrono::steady_clock::time_point> escapeSince_;
  std::string out_;
  LineHistory history_;
  /// What the bytes that reached the screen did to it; guarded in
  /// screenSlot_ for the signal handlers.
  ScreenPosition screen_;
  int screenSlot_ = -1;
  bool handedBack_ = false;
};

}  // namespace platform
