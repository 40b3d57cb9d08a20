#include "link/entry_commands.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "link/device_io.h"
#include "link/number_input.h"
#include "link/session.h"
#include "link/status.h"
#include "link/tuning.h"

namespace devicelink {
namespace {

constexpr double kLowestReference = 50255000.0;
constexpr double kHighestReference = 50255100.0;

void writeAtColumn2(Session& session, std::string_view text) {
  session.console.moveToColumn(2);
  session.console.write(text);
}

void writeMessageLine(Session& session, std::string_view text) {
  session.console.write(text);
  session.console.endLine();
}

}  // namespace

std::optional<std::string> referenceText(double reference) {
  if (!(reference >= kLowestReference && reference <= kHighestReference)) return std::nullopt;
  auto microhertz = static_cast<std::uint64_t>(std::floor(reference * 1000000.0 + 0.5));
  std::string digits = std::to_string(microhertz);  // 14 digits inside the window
  return digits.substr(0, 8) + "." + digits.substr(8);
}

bool serialNumberAllowed(std::string_view text) {
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == ',' || c == '"' || c < 32 || c == 127) return false;
  }
  return true;
}

bool isWordText(std::string_view text) {
  if (text.size() != 8) return false;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

void enterOutputFrequency(Session& session) {
  writeAtColumn2(session, std::string(22, ' ') + "Decimal Output Frequency ");
  sendFrequencyCommand(session, enterNumber(session, session.device.OutputFrequency));
}

void enterReferenceFrequency(Session& session) {
  writeAtColumn2(session, std::string(22, ' ') + "Decimal Reference Frequency ");
  session.console.moveToColumn(5);
  session.device.ReferenceFrequency = enterNumber(session, session.device.ReferenceFrequency);
  std::optional<std::string> text = referenceText(session.device.ReferenceFrequency);
  if (!text) {
    writeMessageLine(session, "Should be in the range of 50255000Hz to 50255100Hz");
  } else {
    sendLine(session, "R=" + *text, "enterReferenceFrequency");
    readReplyItem(session, "enterReferenceFrequency");
  }
  queryStatus(session);
}

void storeInEeprom(Session& session) {
  sendLine(session, "E", "storeInEeprom");
  readReplyItem(session, "storeInEeprom");
  queryStatus(session);
}

void enterSerialNumber(Session& session) {
  writeAtColumn2(session, std::string(13, ' ') + "The Serial Number ");
  std::string typed = enterText(session);
  if (!serialNumberAllowed(typed)) {
    writeMessageLine(session, "Serial number must not contain commas, quotes or control characters");
  } else if (!isWordText(session.device.ReportedWordText)) {
    writeMessageLine(session, "Reported word is not 8 hex digits: not sent");
  } else {
    session.device.SerialNumberText = typed;
    sendLine(session, "F=" + session.device.ReportedWordText + session.device.SerialNumberText,
             "enterSerialNumber");
    readReplyItem(session, "enterSerialNumber");
  }
  queryStatus(session);
}

}  // namespace devicelink
