#pragma once
// The FE-5680A as seen from its serial port: state, command lines in,
// reply bytes out. No I/O here; the pty server moves the bytes.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

/// What the device keeps, in RAM and in its EEPROM.
struct DeviceState {
  /// The reference frequency it reports, in micro-hertz; always within
  /// 0 .. kMicroHertzLimit - 1, so it fits the reply's 15 positions.
  std::int64_t referenceMicroHertz = 50'255'000'000'000;
  std::uint32_t word = 0x32F0B146;
  /// Always exactly 8 characters (see serialField).
  std::string serial = "SN000001";

  friend bool operator==(const DeviceState&, const DeviceState&) = default;
};

/// Cuts `text` to 8 characters or pads it with blanks to 8.
std::string serialField(std::string_view text);

/// Ways of misbehaving, chosen with --fault. A command the device is silent
/// to is not acted on either.
struct Faults {
  bool silent = false;                       ///< no reply to anything
  std::optional<std::uint64_t> silentAfter;  ///< replies to the first N commands only
  /// Hang-up with the Nth command's reply; for 0, on the first command.
  std::optional<std::uint64_t> hangupAfter;
  bool hangupMidReply = false;  ///< first "S": 10 characters of its reply, then a hang-up
  bool shortReply = false;      ///< "S" first item cut to 28 characters
  bool extraItem = false;       ///< every "F=" reply carries one more item
  bool lowercaseWord = false;   ///< "S" shows the word in lower-case hex
  bool garbage = false;         ///< a few stray bytes in front of every reply
  bool commaInStatus = false;   ///< the serial field's 4th character shows as a comma
  /// The first "S" is answered with bytes that never end an item (no CR,
  /// LF or comma), without end; nothing is read meanwhile.
  bool flood = false;
  /// Every reply character comes N ms after the one before (the first N ms
  /// after the command).
  std::optional<std::uint64_t> dribbleMs;
};

/// How the "S" reply is laid out, and the faults.
struct Behaviour {
  bool serialInStatus = true;      ///< false: the first item ends with the word
  std::int64_t reportOffset = 0;   ///< "S" shows word + offset, modulo 2^32
  Faults faults;
};

/// The answer to one command line.
struct Reply {
  std::string bytes;    ///< to send as they are; empty: nothing is sent
  bool hangUp = false;  ///< after sending `bytes`, hang up the line
  bool flood = false;   ///< after sending `bytes`, send kFloodByte without end
  std::chrono::milliseconds characterGap{0};  ///< before each character of `bytes`
};

/// What the flood fault sends: printable, and never ends an item.
inline constexpr char kFloodByte = 'X';

/// How many stray bytes the garbage fault puts in front of each reply. They
/// are printable and never a blank, comma, quote, CR or LF, so they become
/// part of the reply's first item.
inline constexpr std::size_t kGarbageLength = 3;

class Device {
 public:
  /// Saves the state for "E"; returns false when it could not.
  using Store = std::function<bool(const DeviceState&)>;

  /// `store` may be empty: "E" then succeeds without saving anything.
  Device(DeviceState initial, Behaviour behaviour, Store store = {});

  /// Handles one command line, given without its CR and with LFs removed.
  /// Every call counts as one received command, answered or not; the faults
  /// of the Behaviour apply as documented on Faults.
  ///
  /// Commands: "S" (status: two items), "F=" + 8 hex digits + serial text,
  /// "R=" + decimal hertz, "E" (store). Each other than "S" answers one item:
  /// "OK", or "?" when the line is not understood (the state then stays).
  /// Every item ends with CR LF.
  Reply handle(std::string_view line);

  const DeviceState& state() const { return state_; }

 private:
  Reply status(std::string_view argument);
  Reply setWord(std::string_view argument);
  Reply setReference(std::string_view argument);
  Reply storeInEeprom(std::string_view argument);
  Reply dispatch(std::string_view line);
  std::string garbage();

  DeviceState state_;
  Behaviour behaviour_;
  Store store_;
  std::uint64_t received_ = 0;
  std::uint64_t garbageSent_ = 0;
  bool midReplyHangupDone_ = false;
  bool floodDone_ = false;
};

}  // namespace sim
