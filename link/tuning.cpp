#include "link/tuning.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "link/device_commands.h"
#include "link/number_input.h"
#include "link/session.h"
#include "link/status.h"
#include "link/tuning_word.h"
#include "numentry/number_text.h"

namespace devicelink {
namespace {

/// From here on a double rounds to an infinite float: half way between the
/// largest float, (2^24 - 1) x 2^104, and 2^128.
const double kFloatRoundsToInfinity = std::ldexp(static_cast<double>((1 << 25) - 1), 103);

std::string wordRangeMessage(double reference) {
  char highest[64];
  std::snprintf(highest, sizeof highest, "%.6f", highestWordFrequency(reference));
  return std::string("Should be in the range of 0Hz to ") + highest + "Hz";
}

/// Where the cursor stands when the frequency command is asked for: on a
/// fresh row (after key F's typed line, after the start-up's status line)
/// or behind the echo of a key that types nothing (B, the step keys).
enum class Row { Fresh, BehindEcho };

/// The frequency command for `word`, or, without one, the refusal
/// `outOfRange` gives.
template <class RangeMessage>
void wordCommandFrom(Session& session, std::optional<std::uint32_t> word, RangeMessage outOfRange, Row row) {
  std::string refusal;
  if (!word) {
    refusal = outOfRange();
  } else if (breaksFraming(session.device.SerialNumberText)) {
    refusal = "Serial number holds a comma or a line end: not sent";
  } else {
    changeDevice(session, frequencyCommand(*word, session.device.SerialNumberText), Place::SendFrequencyCommand);
    return;
  }
  // A message glued to the echo would read as part of the key.
  if (row == Row::BehindEcho) session.console.endLine();
  refuseChange(session, refusal);
}

void frequencyCommandFrom(Session& session, double target, Row row) {
  std::optional<std::int32_t> word = frequencyToWord(target, session.device.ReferenceFrequency);
  wordCommandFrom(
      session, word ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*word)) : std::nullopt,
      [&] { return wordRangeMessage(session.device.ReferenceFrequency); }, row);
}

}  // namespace

void sendFrequencyCommand(Session& session, double target) {
  frequencyCommandFrom(session, target, Row::Fresh);
}

void sendWordCommand(Session& session, std::uint32_t word) {
  // The same words as the frequencies reach: 0 to 2^31-1.
  constexpr std::uint32_t kHighestWord = 0x7FFFFFFF;
  wordCommandFrom(
      session, word <= kHighestWord ? std::optional<std::uint32_t>(word) : std::nullopt,
      [] { return std::string("Should be in the range of 00000000 to 7FFFFFFF"); }, Row::Fresh);
}

void setBinaryFrequency(Session& session) { frequencyCommandFrom(session, 8388608.0, Row::BehindEcho); }

void step(Session& session, double size, StepDirection direction) {
  if (!isDeviceWordText(session.device.ReportedWordText)) {
    session.console.endLine();  // not glued to the key's echo
    refuseChange(session, "Reported word is not 8 upper-case hex digits: no step sent");
    return;
  }
  double delta = wordStepHz(session.device.ReferenceFrequency) * size *
                 static_cast<double>(session.tuning.IncDecMultiplier);
  if (direction == StepDirection::Down) delta = -delta;
  frequencyCommandFrom(session, session.device.OutputFrequency + delta, Row::BehindEcho);
}

void editMultiplier(Session& session) {
  platform::Console& console = session.console;
  console.moveToColumn(2);
  console.write(std::string(56, ' ') +
                numentry::NumberText(static_cast<double>(session.tuning.IncDecMultiplier), 7) + " ");
  console.endLine();
  console.write(std::string(39, ' ') + "Inc/Dec Multiplyer ");
  const std::optional<double> entered =
      enterNumber(session, static_cast<double>(session.tuning.IncDecMultiplier));
  if (!entered) return;
  const double value = *entered;
  if (std::fabs(value) < kFloatRoundsToInfinity) {
    session.tuning.IncDecMultiplier = static_cast<float>(value);
  } else {
    // No 32-bit float holds it: an infinite multiplier would refuse every
    // step, and shown as " INF" it would read back as 0.
    console.write("OVERFLOW");
    console.endLine();
  }
  queryStatus(session);
}

}  // namespace devicelink
