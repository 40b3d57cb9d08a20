#pragma once
// Turning the bytes a terminal sends into keys.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace platform {

/// PC scan codes of the extended keys the decoder knows.
namespace scan {
inline constexpr unsigned char kUp = 72, kDown = 80, kLeft = 75, kRight = 77;
inline constexpr unsigned char kHome = 71, kEnd = 79, kPageUp = 73, kPageDown = 81;
inline constexpr unsigned char kInsert = 82, kDelete = 83;
inline constexpr unsigned char kF1 = 59, kF10 = 68, kF11 = 133, kF12 = 134;
/// Alt with a letter, digit, "-" or "="; 0 for a byte the PC gives none.
unsigned char altKey(char byte);
}  // namespace scan

/// The key text of an extended key: a character of code 0, then the scan code.
std::string extendedKey(unsigned char scanCode);

/// Decodes a byte stream into key texts (see KeyPoll::text).
///
/// A plain byte is a key of its own, kept as is (Backspace 8 and 127, CR, LF,
/// Ctrl-C 3...). Cursor, editing and function keys in their CSI ("\x1b[") and
/// SS3 ("\x1bO") forms, modifiers included ("\x1b[1;5A" is Up), and the Linux
/// console's "\x1b[[A".."\x1b[[E" (F1-F5) become extended keys. Application
/// keypad keys (SS3 j..y, M) become the characters they are labelled with.
/// Any other well-formed sequence is swallowed whole, reports included
/// (cursor position, device attributes, focus "\x1b[I" and "\x1b[O", the
/// three bytes after a mouse report "\x1b[M"). A LF right after a CR
/// is dropped, so a CR LF pair is one key "\r" (pipes and newline-mode
/// terminals end lines either way).
///
/// Esc followed by a byte that starts no sequence: from a terminal, where
/// Alt+key arrives as Esc and the key, a printable byte makes one extended
/// key, 0 and the PC's Alt scan code (Alt-E is 18), or nothing where the PC
/// has none; otherwise, and from other input, it is the Esc key, then that
/// byte.
///
/// The strings a terminal sends when asked (window title, clipboard, colours:
/// OSC "\x1b]", DCS "\x1bP", APC "\x1b_", PM "\x1b^", SOS "\x1bX") are no
/// keys: everything up to BEL or "\x1b\\" is dropped. An Esc inside such a
/// string followed by anything but "\\" ends the string and starts a new
/// sequence, so the keyboard comes back with the next key sequence or Esc.
/// A string longer than kMaxStringBytes is dropped up to that bound, and
/// decoding starts afresh with the next byte.
///
/// An Esc that is the last byte fed so far may start a sequence still on its
/// way: it stays pending until more bytes come or the owner calls
/// resolvePending() (after about 25 ms of silence, or at end of input). So
/// does a string's introducer: resolved alone it is the Alt key it also is
/// (Alt-Shift-P, Alt-X), or nothing; a byte after it begins the string. An
/// unfinished sequence past "\x1b[" or "\x1bO", or an unfinished string,
/// waits for its end whatever the pauses between the bytes.
class KeyDecoder {
 public:
  /// The longest string (after its introducer) dropped as one: a
  /// clipboard report of a few pages fits, a stray introducer cannot
  /// swallow more than this many keys.
  static constexpr std::size_t kMaxStringBytes = 64 * 1024;

  /// fromTerminal: Esc + printable byte is Alt+key (see above).
  explicit KeyDecoder(bool fromTerminal = false);

  /// Decodes `bytes`; the keys they complete are appended to keys() in order.
  /// Sequences may be split across calls at any byte.
  void feed(std::string_view bytes);

  /// True when the last byte fed is an Esc, or a string's introducer, that
  /// might still start a sequence.
  bool escapePending() const { return state_ == State::Escape || state_ == State::Introducer; }

  /// No more bytes are coming for now: a pending lone Esc becomes the Esc key,
  /// a pending introducer its Alt key; an unfinished longer sequence or
  /// string is dropped.
  void resolvePending();

  /// The decoded keys, oldest first. The owner takes keys from the front and
  /// may remove any of them.
  std::deque<std::string>& keys() { return keys_; }
  const std::deque<std::string>& keys() const { return keys_; }

 private:
  enum class State {
    Ground, Escape, Csi, LinuxFunction, Ss3,
    Introducer,    ///< Esc and a string's introducer, nothing after it yet
    String,        ///< inside a terminal's string
    StringEscape,  ///< an Esc inside a string: "\\" ends it
    MouseReport,   ///< the raw bytes after "\x1b[M"
  };

  void step(char byte);
  void ground(char byte);
  void escape(char byte);
  void inString(char byte);
  /// The key a pending introducer stands for alone.
  void resolveIntroducer();
  void collect(char byte);
  void finishCsi(char final);
  void finishSs3(char final);
  void emit(std::string key);

  bool fromTerminal_;
  bool afterCr_ = false;
  State state_ = State::Ground;
  /// Parameter and intermediate bytes of the sequence being read; capped so
  /// that garbage cannot grow it without bound.
  std::string params_;
  bool paramsOverflowed_ = false;
  char introducer_ = 0;
  std::size_t stringBytes_ = 0;
  int mouseBytesLeft_ = 0;
  std::deque<std::string> keys_;
};

}  // namespace platform
