#pragma once
// The commands that give the device a new tuning word. Each ends with a
// status query, so the screen shows what the device reports afterwards.

#include <cstdint>

namespace devicelink {

struct Session;

/// Sends "F=" + the word of `target` (Hz) at ReferenceFrequency +
/// SerialNumberText, discards one reply item, queries the status. A word
/// outside 0 to 2^31-1 is never sent: a message line names the range and
/// only the status query follows. Nor is a SerialNumberText that
/// breaksFraming (device_commands.h): a message line, then the status query.
void sendFrequencyCommand(Session& session, double target);

/// The frequency command for `word` itself, with SerialNumberText, as a
/// restore needs it: no round trip through hertz. A word above 7FFFFFFF
/// (2^31-1) and a SerialNumberText that breaksFraming are refused as
/// sendFrequencyCommand refuses them.
void sendWordCommand(Session& session, std::uint32_t word);

/// Key B: the frequency command for 2^23 Hz.
void setBinaryFrequency(Session& session);

enum class StepDirection { Up, Down };

/// The step keys: the frequency command for OutputFrequency +/-
/// wordStepHz(ReferenceFrequency) * size * IncDecMultiplier. The base is
/// always the word the device last reported. `size` is a whole number: 4096,
/// 256, 16 or 1 for the keys, any word distance for command mode's `step`.
/// As for key B, a refusal's message starts a row of its own: the cursor
/// stands behind the key's echo.
/// A reported word not in the device's own form (isDeviceWordText) is
/// refused: nothing is sent.
void step(Session& session, double size, StepDirection direction);

/// Key M: shows the multiplier, takes a new one through number entry
/// (rounded to a 32-bit float, not range-checked), queries the status. A
/// value beyond the 32-bit float range leaves the multiplier as it was, with
/// an "OVERFLOW" message line.
void editMultiplier(Session& session);

}  // namespace devicelink
