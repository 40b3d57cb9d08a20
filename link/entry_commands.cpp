/*
 * Carries out changes to the output frequency, reference, serial number and EEPROM. The typed
 * entries prompt, read a value and hand it to a separate step, which for the reference and serial
 * number checks it and ends in changeDevice or refuseChange. Calibration works out a reference and
 * joins that path at setReferenceFrequency. Sending a serial field relies on the word last
 * reported, because both travel in one command.
 */
#include "link/entry_commands.h"

#include <cmath>
#include <cstdint>

#include "link/device_commands.h"
#include "link/number_input.h"
#include "link/session.h"
#include "link/status.h"
#include "link/tuning.h"
#include "link/tuning_word.h"

namespace devicelink {
namespace {

constexpr double kLowestReference = 50255000.0;
constexpr double kHighestReference = 50255100.0;

void writeAtColumn2(Session& session, std::string_view text) {
  session.console.moveToColumn(2);
  session.console.write(text);
}

}  // namespace

std::optional<std::string> referenceText(double reference) {
  // Written as a negated test so that NaN, which fails both comparisons, is refused before the
  // cast to an integer.
  if (!(reference >= kLowestReference && reference <= kHighestReference)) return std::nullopt;
  // Near 5.03e13 a double still holds halves exactly, so ties survive the scaling:
  // 50255000.0078125 becomes 50255000007812.5, then 50255000007813.
  auto microhertz = static_cast<std::uint64_t>(std::floor(reference * 1000000.0 + 0.5));
  std::string digits = std::to_string(microhertz);  // 14 digits inside the window
  return digits.substr(0, 8) + "." + digits.substr(8);
}

void enterOutputFrequency(Session& session) {
  writeAtColumn2(session, std::string(22, ' ') + "Decimal Output Frequency ");
  if (std::optional<double> target = enterNumber(session, session.device.OutputFrequency)) {
    sendFrequencyCommand(session, *target);
  }
}

void enterReferenceFrequency(Session& session) {
  writeAtColumn2(session, std::string(22, ' ') + "Decimal Reference Frequency ");
  session.console.moveToColumn(5);
  if (std::optional<double> reference = enterNumber(session, session.device.ReferenceFrequency)) {
    setReferenceFrequency(session, *reference);
  }
}

void setReferenceFrequency(Session& session, double reference) {
  // Stored before the check, so even a refused value stands here until the status query that
  // follows replaces it.
  session.device.ReferenceFrequency = reference;
  std::optional<std::string> text = referenceText(session.device.ReferenceFrequency);
  if (!text) {
    refuseChange(session, "Should be in the range of 50255000Hz to 50255100Hz");
  } else {
    changeDevice(session, referenceCommand(*text), Place::EnterReferenceFrequency);
  }
}

void storeInEeprom(Session& session) { changeDevice(session, kStoreInEeprom, Place::StoreInEeprom); }

void enterSerialNumber(Session& session) {
  writeAtColumn2(session, std::string(13, ' ') + "The Serial Number ");
  if (std::optional<std::string> typed = enterText(session)) setSerialNumber(session, *typed);
}

void setSerialNumber(Session& session, const std::string& typed) {
  if (!serialNumberAllowed(typed)) {
    refuseChange(session, "Serial number must not contain commas, quotes or control characters");
  } else if (!isWordText(session.device.ReportedWordText)) {
    refuseChange(session, "Reported word is not 8 hex digits: not sent");
  } else {
    // Reached only when both checks have passed, so a refused text is not stored. Word 32F0B146
    // and typed 1234 go out as F=32F0B1461234.
    session.device.SerialNumberText = typed;
    changeDevice(session,
                 frequencyCommand(session.device.ReportedWordText, session.device.SerialNumberText),
                 Place::EnterSerialNumber);
  }
}

void restoreSerialField(Session& session, const std::string& field) {
  if (!serialFieldRestorable(field)) {
    refuseChange(session, "Serial field of more than 8 bytes, or with a comma, tab or line end: not sent");
  } else if (!isWordText(session.device.ReportedWordText)) {
    refuseChange(session, "Reported word is not 8 hex digits: not sent");
  } else {
    // The field goes straight into the command; unlike setSerialNumber, this leaves
    // SerialNumberText alone.
    changeDevice(session, frequencyCommand(session.device.ReportedWordText, field), Place::EnterSerialNumber);
  }
}

// The zero check has to come before the division. Word 40000000 is 2^30, a quarter of 2^32, so a
// measured 12563762.5 Hz gives a reference of 50255050 Hz, inside the window.
void calibrateReference(Session& session, double measured) {
  // A word of the wrong form is not parsed at all; it and a failed parse both leave nullopt and
  // are refused alike.
  const std::optional<double> word = isDeviceWordText(session.device.ReportedWordText)
                                         ? parseWordHex(session.device.ReportedWordText)
                                         : std::nullopt;
  if (!word) {
    refuseChange(session, "Reported word is not 8 upper-case hex digits: no reference worked out");
  } else if (*word == 0) {
    refuseChange(session, "Reported word is 00000000: the output has no frequency to calibrate against");
  } else {
    // Exact but for the one rounding of the division: 2^32 is a power of two.
    setReferenceFrequency(session, measured * kTwoTo32 / *word);
  }
}

}  // namespace devicelink
