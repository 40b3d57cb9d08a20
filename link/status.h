#pragma once
// The status query, the program's only way of learning the device's state,
// and the way every change of the device ends in one.

#include <optional>
#include <string>
#include <string_view>

#include "link/program_end.h"

namespace devicelink {

struct Session;
struct DeviceState;

/// Sends "S", reads two items (the second is kept as SecondItemText, never
/// shown), sets every value of session.device from the first and writes one
/// status line from column 2 (not in command mode, Reporting::Command);
/// QueryTime is when the first item had been read. A first item shorter than
/// 30 characters ends the program with error 5 before anything is written.
///
/// In command mode a first item not in the device's form (statusFormFault),
/// such as what an earlier run left on the line, is not taken: once the line
/// has been quiet for DeviceLink::kQuietGap (discardUntilQuiet), "S" is sent
/// again, kStatusAsks times in all at most; then error 5 with the reason,
/// session.device unchanged. No answer at all is error 24 at once, as ever.
void queryStatus(Session& session);

/// How often command mode sends "S" for one status query at most.
inline constexpr int kStatusAsks = 3;

/// queryStatus in command mode for a caller that goes on after a status
/// that kStatusAsks replies did not give in the device's form: the reason
/// (as error 5 would name it) instead of the end of the program, with
/// session.device unchanged. Every other failure ends the program.
std::optional<std::string> queryStatusOrFault(Session& session);

/// What keeps a first reply item from being the device's own status, as
/// command mode requires: at least 30 characters, positions 3 to 17 starting
/// with a number text worth more than 0, positions 23 to 30 eight
/// characters 0-9 or A-F. nullopt when it is; otherwise the reason.
std::optional<std::string> statusFormFault(std::string_view statusText);

/// Every change of the device goes this way: `command` sent, its one reply
/// item (the device's acknowledgement) read and dropped, then the status
/// query, so the screen shows what the device holds afterwards. With
/// session.dryRun the device is only asked for its status (unless it was
/// already) and the program ends with the line shown, not sent.
void changeDevice(Session& session, std::string_view command, Place place);

/// A change refused before it reached the device: `message` as a line of
/// its own, then the status query alone; in command mode the program ends
/// instead, with kRefusedStatus.
void refuseChange(Session& session, std::string_view message);

/// Fills `state` from `statusText` by its fixed positions. False when the
/// word is short of its eighth character (state then holds what was set
/// before the word: the text, the reference, the word text).
bool decodeStatus(std::string_view statusText, DeviceState& state);

/// "########.###### Hz": the exact value rounded half up (away from zero) to
/// 6 decimals, right-aligned in 15 characters; a whole part of more than 8
/// digits is written in full with "%" in front.
std::string frequencyField(double hertz);

/// The status line text from the blank after column 1 on. The reply shows
/// through screenSafe, so the line is always 40 characters longer than it.
std::string statusLine(const DeviceState& state);

}  // namespace devicelink
