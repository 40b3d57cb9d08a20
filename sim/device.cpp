#include "sim/device.h"

#include <array>
#include <utility>

#include "sim/numbers.h"

namespace sim {
namespace {

constexpr std::string_view kEnd = "\r\n";
constexpr std::string_view kOk = "OK\r\n";
constexpr std::string_view kNotUnderstood = "?\r\n";
// The second "S" item: a few fields in the device's style, no comma, so it
// stays one item.
constexpr std::string_view kStatusTail = "LOCK=1 TEMP=40.0C VDC=15.0";

// Positions of the first "S" item.
constexpr std::size_t kShortReplyLength = 28;
constexpr std::size_t kMidReplyLength = 10;
constexpr std::size_t kSerialCommaIndex = 3;  // the 4th character

Reply say(std::string_view text) { return Reply{std::string(text), false}; }

// One entry per command. `takesArgument`: the name is a prefix and the rest
// of the line is the argument; otherwise the line must equal the name.
struct Command {
  std::string_view name;
  bool takesArgument;
  Reply (Device::*run)(std::string_view);
};

}  // namespace

std::string serialField(std::string_view text) {
  std::string field(text.substr(0, 8));
  field.resize(8, ' ');
  return field;
}

Device::Device(DeviceState initial, Behaviour behaviour, Store store)
    : state_(std::move(initial)), behaviour_(behaviour), store_(std::move(store)) {}

Reply Device::handle(std::string_view line) {
  ++received_;
  const Faults& faults = behaviour_.faults;
  // Past the hang-up point the line is already gone; this only matters for
  // hangup-after=0, which hangs up on the first command.
  if (faults.hangupAfter && received_ > *faults.hangupAfter) return Reply{"", true};
  const bool hangUpNow = faults.hangupAfter && received_ == *faults.hangupAfter;
  // A silent device is deaf as well as mute: it does not act on the line.
  if (faults.silent || (faults.silentAfter && received_ > *faults.silentAfter)) {
    return Reply{"", hangUpNow};
  }

  Reply reply = dispatch(line);
  if (faults.garbage && !reply.bytes.empty()) reply.bytes.insert(0, garbage());
  reply.hangUp = reply.hangUp || hangUpNow;
  if (faults.dribbleMs) reply.characterGap = std::chrono::milliseconds(*faults.dribbleMs);
  return reply;
}

Reply Device::dispatch(std::string_view line) {
  static constexpr std::array<Command, 4> kCommands{{
      {"S", false, &Device::status},
      {"F=", true, &Device::setWord},
      {"R=", true, &Device::setReference},
      {"E", false, &Device::storeInEeprom},
  }};
  for (const Command& command : kCommands) {
    const bool matches = command.takesArgument ? line.starts_with(command.name)
                                               : line == command.name;
    if (matches) return (this->*command.run)(line.substr(command.name.size()));
  }
  return say(kNotUnderstood);
}

Reply Device::status(std::string_view) {
  const Faults& faults = behaviour_.faults;
  if (faults.flood && !floodDone_) {
    floodDone_ = true;
    Reply reply;
    reply.flood = true;
    return reply;
  }
  const auto shownWord = static_cast<std::uint32_t>(
      state_.word + static_cast<std::uint64_t>(behaviour_.reportOffset));

  std::string first = "R=" + formatMicroHertz(state_.referenceMicroHertz) + "Hz F=" +
                      formatHex8(shownWord, faults.lowercaseWord);
  if (behaviour_.serialInStatus) {
    std::string serial = state_.serial;
    if (faults.commaInStatus) serial[kSerialCommaIndex] = ',';
    first += serial;
  }
  if (faults.shortReply) first.resize(kShortReplyLength);

  std::string bytes = first + std::string(kEnd) + std::string(kStatusTail) + std::string(kEnd);
  if (faults.hangupMidReply && !midReplyHangupDone_) {
    midReplyHangupDone_ = true;
    bytes.resize(kMidReplyLength);
    return Reply{bytes, true};
  }
  return Reply{bytes, false};
}

Reply Device::setWord(std::string_view argument) {
  const std::optional<std::uint32_t> word = parseHex8(argument.substr(0, 8));
  std::string reply = word ? "OK" : "?";
  reply += behaviour_.faults.extraItem ? ",EXTRA\r\n" : kEnd;
  if (word) {
    state_.word = *word;
    state_.serial = serialField(argument.substr(8));
  }
  return say(reply);
}

Reply Device::setReference(std::string_view argument) {
  const std::optional<std::int64_t> reference = parseMicroHertz(argument);
  if (!reference) return say(kNotUnderstood);
  state_.referenceMicroHertz = *reference;
  return say(kOk);
}

Reply Device::storeInEeprom(std::string_view) {
  if (store_ && !store_(state_)) return say(kNotUnderstood);
  return say(kOk);
}

std::string Device::garbage() {
  // A fixed cycle keeps the bytes predictable for tests.
  static constexpr std::string_view kAlphabet = "#$%&*+/<>@^~|";
  std::string bytes;
  for (std::size_t i = 0; i < kGarbageLength; ++i) {
    bytes += kAlphabet[garbageSent_++ % kAlphabet.size()];
  }
  return bytes;
}

}  // namespace sim
