#pragma once
// What the console of every system does alike: output gathered and written
// in pieces, and keys taken from one queue of decoded keys.

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/line_editor.h"

namespace platform {

/// The part of a Console that does not depend on the system: a system's
/// console derives from it and supplies the four hooks below.
///
/// Output: clearScreen "\x1b[2J\x1b[H", moveToColumn(n) "\x1b[nG" (n below 1
/// is 1), endLine "\r\n", colours as SGR codes of the PC palette
/// (ansiColourCode). A system's console may draw the first four another way.
/// Output is buffered and written (writeSome) before every wait for a key,
/// when about 4 KiB have gathered, on flush() and by the system's console
/// as it ends. A write that fails loses the screen (see Console::screenLost):
/// what is pending is dropped, the input ends and no key is given any more.
///
/// Input: the system's console puts what arrives into the queue, as bytes
/// for the KeyDecoder (feedBytes) or as finished keys (keys()). A lone Esc
/// pending at the end of the bytes is given 25 ms for the rest of a key
/// sequence to arrive, and is the Esc key after that; pollKey waits it out,
/// breakRequested never waits. Once the input has ended (endInput) pollKey
/// gives EndOfInput every time and readLine gives the partial line, or
/// EndOfInput when nothing was typed on it.
///
/// Nothing here prints errors or ends the program.
class BufferedConsole : public Console {
 public:
  /// `fromTerminal`: the bytes come from a terminal (see KeyDecoder).
  explicit BufferedConsole(bool fromTerminal = false);
  BufferedConsole(const BufferedConsole&) = delete;
  BufferedConsole& operator=(const BufferedConsole&) = delete;

  /// The SGR foreground code of a PC palette index (0 black, 1 blue, 2 green,
  /// 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8..15 their bright
  /// forms): 30..37 and 90..97 in ANSI order. Background codes are 10 more.
  /// Indexes outside 0..15 are taken modulo 16.
  static int ansiColourCode(int colour);

  void clearScreen() override;
  void setForeground(int colour) override;
  void setColours(int foreground, int background) override;
  void moveToColumn(int column) override;
  void write(std::string_view text) final;
  void endLine() final;

  KeyPoll pollKey() final;
  void waitForKey() final;
  /// Line editing as LineEditor, sharing one history across calls. Keys come
  /// from the same queue as pollKey's, typed-ahead keys first. Without a
  /// screen no line is given, cut off or not.
  TypedLine readLine(std::size_t maxLength) final;
  /// Esc or Ctrl-C among the keys arrived so far. Never waits: an Esc still
  /// pending at the end counts once it has been pending for 25 ms. When the
  /// keys are typed live (keysTypedLive) every key typed ahead, read or not,
  /// is dropped with the break; keys from a pipe or a file stay.
  bool breakRequested() final;
  void flush() final;
  bool screenLost() const final { return screenLost_; }

 protected:
  /// For pump: wait until something arrives.
  static constexpr int kWaitForever = -1;

  /// Takes what arrives within `timeoutMs` (kWaitForever waits, 0 does not)
  /// into the queue, through feedBytes or keys(), and calls endInput when no
  /// key can come any more. False when nothing came. Not called once the
  /// input has ended.
  virtual bool pump(int timeoutMs) = 0;
  /// Writes a first part of `bytes` (never empty) to the screen: how many
  /// bytes it took, 0 when the screen is gone.
  virtual std::size_t writeSome(std::string_view bytes) = 0;
  /// True when a person types the keys now (a raw terminal, a console), so
  /// that a break drops what was typed ahead.
  virtual bool keysTypedLive() const = 0;
  /// Throws away what was typed but not read yet from the system's input.
  virtual void discardTypedAhead() = 0;

  /// Buffers output; nothing once the screen is lost or output has stopped.
  void put(std::string_view bytes);
  /// Takes no more output (what is pending still gets written by flush).
  void stopOutput() { outputStopped_ = true; }
  bool outputPending() const { return !pending_.empty(); }

  /// Bytes read from the input, for the key decoder.
  void feedBytes(std::string_view bytes);
  /// No key will come any more; a pending Esc is the Esc key.
  void endInput();
  bool inputEnded() const { return inputEnded_; }
  std::deque<std::string>& keys() { return decoder_.keys(); }

 private:
  bool pumpInput(int timeoutMs);
  /// pumpInput(0), then settles a pending Esc: waits out its 25 ms when
  /// `waitForEscape`, else resolves it only if its time is already up.
  void gather(bool waitForEscape);
  int escapeMillisecondsLeft() const;
  /// The screen failed: drop what is pending and end the input.
  void loseScreen();

  KeyDecoder decoder_;
  bool inputEnded_ = false;
  bool screenLost_ = false;
  bool outputStopped_ = false;
  std::optional<std::chrono::steady_clock::time_point> escapeSince_;
  std::string pending_;
  LineHistory history_;
};

}  // namespace platform
