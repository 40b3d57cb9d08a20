#pragma once
// The console on the Windows console (or on plain pipes and files).

#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>

#include <windows.h>

#include "platform/buffered_console.h"
#include "platform/screen_position.h"

namespace platform {

/// Console over two handles, standard input and output as a rule.
///
/// Input that is a console is read as its input events, without waiting
/// (ReadConsoleInput): no line editing, no echo, Ctrl-C as the key "\x03",
/// Ctrl-Break likewise (through the console's control handler); the keys
/// are those of consoleKeyText. Input that is not a console (a pipe, a
/// file) is the bytes of the keys typed, decoded as on Linux from a pipe
/// (KeyDecoder), read by a thread of its own so that a poll never blocks;
/// Ctrl-C and Ctrl-Break in a console then end the program, the console
/// put back first.
///
/// Output to a console draws through the console API: colours as text
/// attributes (palette index = attribute bits), clearScreen fills the
/// buffer with blanks, moveToColumn sets the cursor, endLine "\r\n". Output
/// that is not a console gets the same bytes as on Linux (the ANSI
/// sequences of BufferedConsole). Buffered as on Linux; a write that fails
/// loses the screen (see Console::screenLost). Keys as BufferedConsole; in
/// a console a break drops every key typed ahead (the console's input
/// buffer too).
///
/// The console's input and output modes and its colours as found are put
/// back on destruction, at std::exit, when the console closes (or the user
/// logs off), on Ctrl-C with keys from a pipe and on a crash, and the cursor
/// is left on a fresh line. Output that is not a console is handed back the
/// same ways with the bytes the Linux program ends with (handBackText: the
/// colours reset, then a fresh line).
class WindowsConsole : public BufferedConsole {
 public:
  WindowsConsole(HANDLE input, HANDLE output);
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  /// True when the input is a console and its raw mode was set.
  bool isConsole() const { return consoleIn_; }

  void clearScreen() override;
  void setForeground(int colour) override;
  void setColours(int foreground, int background) override;
  void moveToColumn(int column) override;

  /// Puts the console's modes and colours back; safe to call more than
  /// once, from the control handler's thread too.
  void restore();

  struct PipeReader;  ///< the thread that reads input that is no console

 private:
  bool pump(int timeoutMs) override;
  std::size_t writeSome(std::string_view bytes) override;
  bool keysTypedLive() const override { return consoleIn_; }
  void discardTypedAhead() override;
  /// Takes what has arrived within `timeoutMs` (INFINITE waits) into the
  /// key queue. False when nothing came.
  bool pumpConsole(DWORD timeoutMs);
  bool pumpPipe(DWORD timeoutMs);
  void setAttributes(WORD attributes);

  HANDLE in_;
  HANDLE out_;
  bool consoleIn_ = false;
  bool consoleOut_ = false;
  DWORD savedInMode_ = 0;
  DWORD savedOutMode_ = 0;
  WORD savedAttributes_ = 7;
  WORD attributes_ = 7;
  // Output that is not a console: what the bytes written have done, for
  // the hand-back, which may run on the control handler's thread.
  ScreenPosition screen_;
  std::atomic<bool> coloured_{false};
  std::atomic<bool> atLineStart_{true};
  // Set by the first restore, on whichever thread (the control handler's
  // or the program's) comes first.
  std::atomic<bool> restored_{false};
  std::shared_ptr<PipeReader> reader_;
};

}  // namespace platform
