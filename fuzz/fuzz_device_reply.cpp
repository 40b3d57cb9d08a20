// The device's replies on arbitrary bytes, through the real link code.
//
// A status query runs as at start-up, then up to four tuning, EEPROM or
// serial-number commands, against a port that serves the input's bytes and then falls
// silent (TimedOut, which ends the program with error 24). Whatever the
// bytes, each run either goes on or ends through fatalError, and every line
// the program sends is one the device knows: "S", "E", or "F=" followed by
// 8 upper-case hex digits of a word in 0..2^31-1 and a serial-number field
// holding no comma and no line end (a CR there would split the command).
// Key N sends the word digits back as the device reported them: 8 hex
// digits of either case, then the typed serial number, no comma, no line end.
//
// Input: byte 0 picks the command (F, +, -, B, E or N as the keys), the
// text up to the first line feed is a number (the target frequency, or the
// IncDecMultiplier) or for N the typed line, the rest is what the device
// says.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "link/entry_commands.h"
#include "link/fake_device_port.h"
#include "link/program_end.h"
#include "link/session.h"
#include "link/status.h"
#include "link/tuning.h"
#include "numentry/fake_entry_console.h"
#include "numentry/number_entry.h"
#include "numentry/number_text.h"
#include "platform/fake_console.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view line, const std::string& sent) {
  std::fprintf(stderr, "%s: line \"%.*s\"\nall sent:\n", what, static_cast<int>(line.size()),
               line.data());
  for (unsigned char c : sent) {
    if (c == '\r') {
      std::fputs("\\r\n", stderr);
    } else if (c >= 32 && c < 127) {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", c);
    }
  }
  std::fputc('\n', stderr);
  std::abort();
}

bool isUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

void checkFrequencyCommand(std::string_view line, bool reportedWord, const std::string& sent) {
  if (line.size() < 10) fail("\"F=\" without 8 word digits", line, sent);
  if (reportedWord) {
    for (char c : line.substr(2, 8)) {
      if (std::isxdigit(static_cast<unsigned char>(c)) == 0)
        fail("key N sent a word that is not hex", line, sent);
    }
    if (line.find_first_of(",\n") != std::string_view::npos) {
      fail("a comma or line feed in a key N command", line, sent);
    }
    return;
  }
  std::uint32_t word = 0;
  for (char c : line.substr(2, 8)) {
    if (!isUpperHexDigit(c)) fail("a word digit that is not upper-case hex", line, sent);
    word = word * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  if (word > 0x7FFFFFFFu) fail("a word above 2^31-1", line, sent);
  for (char c : line.substr(10)) {
    if (c == ',' || c == '\n') fail("a comma or line feed in the serial-number field", line, sent);
  }
}

/// Every line ends with its CR and is one of the commands this run sends.
void checkSent(const std::string& sent, bool reportedWord) {
  std::string_view rest(sent);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\r');
    if (end == std::string_view::npos) fail("a command without its carriage return", rest, sent);
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (line == "S" || line == "E") continue;
    if (line.substr(0, 2) != "F=") fail("a line the device does not know", line, sent);
    checkFrequencyCommand(line, reportedWord, sent);
  }
}

enum class Command { Frequency, StepUp, StepDown, Binary, Eeprom, SerialNumber };
constexpr unsigned kCommands = 6;

void run(devicelink::Session& session, numentry::FakeEntryConsole& keyboard, Command command,
         std::string_view numberText) {
  const double number = numentry::NumberValue(numberText);
  switch (command) {
    case Command::Frequency:
      devicelink::sendFrequencyCommand(session, number);
      break;
    case Command::StepUp:
    case Command::StepDown:
      session.tuning.IncDecMultiplier = static_cast<float>(number);
      devicelink::step(session, 4096,
                       command == Command::StepUp ? devicelink::StepDirection::Up
                                                  : devicelink::StepDirection::Down);
      break;
    case Command::Binary: devicelink::setBinaryFrequency(session); break;
    case Command::Eeprom: devicelink::storeInEeprom(session); break;
    case Command::SerialNumber:
      keyboard.type(std::string(numberText));
      devicelink::enterSerialNumber(session);
      break;
  }
}

/// The keys' own characters pick their commands; any other byte one by its
/// value.
Command commandOf(char c) {
  switch (c) {
    case 'F': return Command::Frequency;
    case '+': return Command::StepUp;
    case '-': return Command::StepDown;
    case 'B': return Command::Binary;
    case 'E': return Command::Eeprom;
    case 'N': return Command::SerialNumber;
    default: return static_cast<Command>(static_cast<unsigned char>(c) % kCommands);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const Command command = commandOf(input[0]);
  const std::size_t lineEnd = input.find('\n');
  const std::string_view numberText =
      input.substr(1, lineEnd == std::string_view::npos ? 0 : lineEnd - 1);
  const std::string_view replies =
      lineEnd == std::string_view::npos ? input.substr(1) : input.substr(lineEnd + 1);
  platform::FakeConsole console;
  numentry::FakeEntryConsole entryConsole;
  numentry::NumberEntry entry(entryConsole);
  devicelink::Session session(console, entryConsole, entry);
  devicelink::FakeDevicePort& port = devicelink::connectFakeDevice(session);
  port.answers = false;  // the input's bytes are all the device says
  port.serve(replies);
  const std::string& sent = port.bytesSent();

  try {
    devicelink::queryStatus(session);
    for (int i = 0; i < 4; ++i) run(session, entryConsole, command, numberText);
  } catch (const devicelink::ProgramEnd& end) {
    if (end.status == 0) fail("a fatal error with status 0", {}, sent);
  }
  checkSent(sent, command == Command::SerialNumber);
  return 0;
}
