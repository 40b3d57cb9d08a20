#pragma once
// Turning the bytes a terminal sends into keys.

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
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

/// The key text of a bracketed paste (what the terminal sent between
/// "\x1b[200~" and "\x1b[201~"): a character of code 0, then 0xFF, which is
/// no key's scan code, then the pasted bytes as they came.
std::string pasteKey(std::string_view pasted);

/// The pasted bytes of a paste key; nullopt for every other key text.
std::optional<std::string_view> pastedText(std::string_view key);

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
/// keys: everything up to BEL, ST or "\x1b\\" is dropped. So are their 8-bit
/// forms: the single bytes 0x9D OSC, 0x90 DCS, 0x9F APC, 0x9E PM, 0x98 SOS,
/// and the same controls in UTF-8 (0xC2 and the byte: "\xc2\x9d"); 0x9B and
/// "\xc2\x9b" are CSI, 0x8F and "\xc2\x8f" SS3, read as "\x1b[" and "\x1bO";
/// every other C1 control (0x80..0x9F, alone or after 0xC2) is no key. ST is
/// 0x9C or "\xc2\x9c". A byte that continues a UTF-8 character (after a lead
/// byte 0xC3..0xF4, in a string or out of it) is part of that character, not
/// a control: "\xc4\x9b" is a letter, kept as its two bytes. A string also
/// ends at CAN (0x18) and SUB (0x1A), which are dropped with it, at an Esc
/// followed by anything but "\\" (which ends the string and starts a new
/// sequence, so the keyboard comes back with the next key sequence or Esc),
/// and when its next byte comes kStringSilence or more after the one before:
/// that byte is read afresh. A string longer than kMaxStringBytes is dropped
/// up to that bound, and decoding starts afresh with the next byte.
///
/// From a terminal, a bracketed paste, "\x1b[200~" ... "\x1b[201~", becomes
/// one paste key (pasteKey) holding the bytes between, whatever they are; it
/// ends also where a string ends for silence, and at resolvePending. At most
/// kMaxStringBytes of it are kept. From other input both marks are
/// sequences of no key, and the bytes between are keys as ever.
///
/// An Esc that is the last byte fed so far may start a sequence still on its
/// way: it stays pending until more bytes come or the owner calls
/// resolvePending() (after about 25 ms of silence, or at end of input). So
/// does a string's introducer: resolved alone it is the Alt key it also is
/// (Alt-Shift-P, Alt-X), or nothing; a byte after it begins the string. An
/// unfinished sequence past "\x1b[" or "\x1bO" waits for its end whatever
/// the pauses between the bytes; an unfinished string or paste, until
/// kStringSilence has passed. Bytes fed with their time of arrival are timed;
/// bytes fed without one arrive at the time of the bytes before them.
class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;

  /// The longest string (after its introducer) dropped as one: a
  /// clipboard report of a few pages fits, a stray introducer cannot
  /// swallow more than this many keys.
  static constexpr std::size_t kMaxStringBytes = 64 * 1024;

  /// A pause this long inside a string or a paste ends it: a terminal sends
  /// its report at once, so an unterminated one cannot make every later key
  /// (Q included) do nothing.
  static constexpr std::chrono::milliseconds kStringSilence{1000};

  /// fromTerminal: Esc + printable byte is Alt+key (see above).
  explicit KeyDecoder(bool fromTerminal = false);

  /// Decodes `bytes`; the keys they complete are appended to keys() in order.
  /// Sequences may be split across calls at any byte. `arrival`: when the
  /// bytes came (see kStringSilence); without it, with the bytes before.
  void feed(std::string_view bytes, Clock::time_point arrival);
  void feed(std::string_view bytes) { feed(bytes, lastArrival_); }

  /// True when the last byte fed is an Esc, or a string's introducer, that
  /// might still start a sequence.
  bool escapePending() const { return state_ == State::Escape || state_ == State::Introducer; }

  /// No more bytes are coming for now: a pending lone Esc becomes the Esc key,
  /// a pending introducer its Alt key, an unfinished paste its paste key; an
  /// unfinished longer sequence or string is dropped.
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
    Utf8Lead,      ///< 0xC2: a C1 control or a character follows
    Paste,         ///< inside a bracketed paste
  };

  void step(char byte);
  void ground(char byte);
  void escape(char byte);
  void inString(char byte);
  /// A C1 control, from its single byte or its UTF-8 form.
  void control(unsigned char byte);
  void inPaste(char byte);
  void finishPaste();
  /// The string or paste has had no byte for kStringSilence: it is over.
  void endForSilence();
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
  /// Bytes still to come of the UTF-8 character under way; in a string,
  /// whether that character began with 0xC2 (so that 0x9C is ST).
  int utf8Left_ = 0;
  bool utf8AfterC2_ = false;
  std::string pasted_;
  /// How much of the paste's end "\x1b[201~" has come.
  std::size_t pasteEndMatched_ = 0;
  Clock::time_point lastArrival_{};
  std::deque<std::string> keys_;
};

}  // namespace platform
