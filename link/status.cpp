#include "link/status.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "link/device_commands.h"
#include "link/device_io.h"
#include "link/screen_text.h"
#include "link/session.h"
#include "link/tuning_word.h"
#include "numentry/number_text.h"

namespace devicelink {
namespace {

/// Characters from..to (1-based, inclusive) of text, as far as they exist.
std::string_view positions(std::string_view text, std::size_t from, std::size_t to) {
  if (text.size() < from) return {};
  return text.substr(from - 1, to - from + 1);
}

/// The word recomputed from the frequency. Words from 2^31 up show as
/// their 8 digits too; what no 32-bit word can show (a reference of 0, a
/// reply with characters that count beyond the word's range) shows as "?".
std::string shownWord(double frequency, double reference) {
  std::optional<double> word = roundedWord(frequency, reference);
  if (!word || *word < 0 || *word >= kTwoTo32) return "????????";
  return formatWordHex(static_cast<std::uint32_t>(*word));
}

/// |hertz| with 6 decimals, halves away from zero, "-" in front of a negative
/// value that does not round to zero. printf rounds exact ties to even, and
/// ties are common here: every whole multiple of 1/128 Hz has seven decimals
/// ending in 5. So printf writes the exact binary value in full (a double's
/// decimal expansion ends after 53 - exponent fraction digits at most) and the
/// seventh decimal decides.
std::string halfUpSixDecimals(double hertz) {
  int exponent = 0;
  std::frexp(hertz, &exponent);
  const int exactDecimals = std::max(7, 53 - exponent);
  // At most 309 whole digits and 53 + 1074 decimals.
  char digits[1500];
  std::snprintf(digits, sizeof digits, "%.*f", exactDecimals, std::fabs(hertz));
  std::string text(digits);
  const std::size_t point = text.find('.');
  const bool up = text[point + 7] >= '5';
  text.resize(point + 7);
  if (up) {
    std::size_t i = text.size();
    while (i-- > 0) {
      if (text[i] == '.') continue;
      if (text[i] != '9') {
        ++text[i];
        break;
      }
      text[i] = '0';
    }
    if (i == std::string::npos) text = "1" + text;
  }
  if (hertz < 0 && text.find_first_not_of("0.") != std::string::npos) text = "-" + text;
  return text;
}

}  // namespace

bool decodeStatus(std::string_view statusText, DeviceState& state) {
  state.StatusText = std::string(statusText);
  state.ReferenceFrequency = numentry::NumberValue(positions(statusText, 3, 17));
  state.ReportedWordText = std::string(positions(statusText, 23, 30));
  std::optional<double> word = parseWordHex(state.ReportedWordText);
  if (!word) return false;
  state.OutputFrequency = wordToFrequency(*word, state.ReferenceFrequency);
  state.ShownWordText = shownWord(state.OutputFrequency, state.ReferenceFrequency);
  state.SerialNumberText = std::string(positions(statusText, 31, 38));
  return true;
}

std::string frequencyField(double hertz) {
  if (!std::isfinite(hertz)) {
    return std::string("%") + (std::isnan(hertz) ? "NAN" : hertz < 0 ? "-INF" : "INF") + " Hz";
  }
  std::string text = halfUpSixDecimals(hertz);
  if (text.size() > 15) return "%" + text + " Hz";
  return std::string(15 - text.size(), ' ') + text + " Hz";
}

std::string statusLine(const DeviceState& state) {
  std::string line = " ";
  line += screenSafe(state.StatusText);
  line += "        ";
  line += frequencyField(state.OutputFrequency);
  line += " ";
  line += state.ShownWordText;
  line += " hex";
  return line;
}

namespace {

std::string tooShortForTheWord(std::string_view statusText) {
  return "status reply of " + std::to_string(statusText.size()) + " characters has no 8-digit word";
}

}  // namespace

std::optional<std::string> statusFormFault(std::string_view statusText) {
  constexpr std::size_t kShortest = 30;
  if (statusText.size() < kShortest) return tooShortForTheWord(statusText);
  const std::string_view reference = positions(statusText, 3, 17);
  const double value = numentry::NumberValue(reference);
  if (numentry::NumberTextLength(reference) == 0 || !(value > 0) || !std::isfinite(value)) {
    return "status reply has no reference above 0 Hz in characters 3 to 17: '" + std::string(reference) + "'";
  }
  const std::string_view word = positions(statusText, 23, 30);
  if (!isDeviceWordText(word)) {
    return "status reply has no word of 8 digits 0-9 or A-F in characters 23 to 30: '" + std::string(word) + "'";
  }
  return std::nullopt;
}

namespace {

/// The whole of one status query: "S", its two items and the device state
/// from them. In command mode a reply not in the device's form is asked
/// for again, and after the last try its reason is given back.
std::optional<std::string> runStatusQuery(Session& session) {
  const bool strict = session.reporting == Reporting::Command;
  for (int ask = 1;; ++ask) {
    sendCommand(session, kStatusQuery, Place::QueryStatus);
    std::string statusText = readReplyItem(session, Place::QueryStatus);
    const auto replied = std::chrono::system_clock::now();
    if (strict) {
      if (std::optional<std::string> fault = statusFormFault(statusText)) {
        // The rest of whatever this was (an earlier run's reply, stray
        // bytes) would be read as the next answer.
        discardUntilQuiet(session, Place::QueryStatus);
        if (ask < kStatusAsks) continue;
        return *fault + "; \"S\" sent " + std::to_string(kStatusAsks) + " times";
      }
    }
    std::string secondItem = readReplyItem(session, Place::QueryStatus);
    if (!decodeStatus(statusText, session.device)) {
      fatalError(session, kUnusableArgument, Place::QueryStatus, tooShortForTheWord(statusText));
    }
    session.device.SecondItemText = std::move(secondItem);
    session.device.QueryTime = replied;
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> queryStatusOrFault(Session& session) { return runStatusQuery(session); }

void queryStatus(Session& session) {
  if (std::optional<std::string> fault = runStatusQuery(session)) {
    fatalError(session, kUnusableArgument, Place::QueryStatus, *fault);
  }
  if (session.reporting == Reporting::Command) return;
  session.console.moveToColumn(2);
  session.console.write(statusLine(session.device));
  session.console.endLine();
}

void changeDevice(Session& session, std::string_view command, Place place) {
  if (session.dryRun) {
    // A dry run fails where the change would: no device, a reply without a
    // word. Every status query fills StatusText (or ends the program).
    if (session.device.StatusText.empty()) queryStatus(session);
    throw ProgramEnd{session.dryRun(command), false};
  }
  sendCommand(session, command, place);
  readReplyItem(session, place);
  queryStatus(session);
}

void refuseChange(Session& session, std::string_view message) {
  session.console.write(message);
  session.console.endLine();
  if (session.reporting == Reporting::Command) {
    session.console.flush();
    throw ProgramEnd{kRefusedStatus, false};
  }
  queryStatus(session);
}

}  // namespace devicelink
