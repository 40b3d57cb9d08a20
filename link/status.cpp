#include "link/status.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "link/device_commands.h"
#include "link/device_io.h"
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
  if (!word || *word < 0 || *word >= twoTo32()) return "????????";
  return formatWordHex(static_cast<std::uint32_t>(*word));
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
  char digits[400];
  if (std::isfinite(hertz)) {
    // No double lies exactly half-way between two 6-decimal values, so
    // correct rounding and rounding half up agree.
    std::snprintf(digits, sizeof digits, "%.6f", hertz);
  } else {
    std::snprintf(digits, sizeof digits, "%s", std::isnan(hertz) ? "NAN" : hertz < 0 ? "-INF" : "INF");
  }
  std::string text(digits);
  // A negative zero, or a value that rounds to zero from below, is zero.
  if (text == "-0.000000") text.erase(0, 1);
  if (text.size() > 15 || !std::isfinite(hertz)) return "%" + text + " Hz";
  return std::string(15 - text.size(), ' ') + text + " Hz";
}

std::string statusLine(const DeviceState& state) {
  std::string line = " ";
  line += state.StatusText;
  line += "        ";
  line += frequencyField(state.OutputFrequency);
  line += " ";
  line += state.ShownWordText;
  line += " hex";
  return line;
}

void queryStatus(Session& session) {
  sendCommand(session, kStatusQuery, Place::QueryStatus);
  std::string statusText = readReplyItem(session, Place::QueryStatus);
  readReplyItem(session, Place::QueryStatus);
  if (!decodeStatus(statusText, session.device)) {
    fatalError(session, kUnusableArgument, Place::QueryStatus,
               "status reply of " + std::to_string(statusText.size()) +
                   " characters has no 8-digit word");
  }
  session.console.moveToColumn(2);
  session.console.write(statusLine(session.device));
  session.console.endLine();
}

void changeDevice(Session& session, std::string_view command, Place place) {
  sendCommand(session, command, place);
  readReplyItem(session, place);
  queryStatus(session);
}

void refuseChange(Session& session, std::string_view message) {
  session.console.write(message);
  session.console.endLine();
  queryStatus(session);
}

}  // namespace devicelink
