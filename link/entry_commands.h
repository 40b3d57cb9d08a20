#pragma once
// Keys F, R, E and N: typed values for the device, and its EEPROM.

#include <optional>
#include <string>
#include <string_view>

namespace devicelink {

struct Session;

/// Key F: number entry from OutputFrequency; the result is the target of
/// the frequency command.
void enterOutputFrequency(Session& session);

/// Key R: number entry from ReferenceFrequency. Inside 50255000 to
/// 50255100 Hz (bounds included, checked before rounding) it is sent as
/// "R=" + referenceText; outside, a message line and nothing is sent. Both
/// end with a status query, which puts the device's reference back.
void enterReferenceFrequency(Session& session);

/// Key R's step after the entry, for a reference given otherwise (command
/// mode): ReferenceFrequency = `reference`, then the window check, "R=" and
/// the status query, or the refusal.
void setReferenceFrequency(Session& session, double reference);

/// Key E: "E", one reply item discarded, status query. Nothing printed.
void storeInEeprom(Session& session);

/// Key N: the first item of a typed line becomes SerialNumberText and goes
/// out behind the reported word digits. A text with a comma, a double quote
/// or a control character would break the reply framing, so it is refused
/// with a message line and only the status query follows. So is the command
/// when ReportedWordText is not 8 hex digits (a garbled or quoted status
/// reply): it would not be a word the device can take.
void enterSerialNumber(Session& session);

/// Key N's step after the typed line, for a text given otherwise (command
/// mode): `typed` is the first item of the line (firstTypedItem).
void setSerialNumber(Session& session, const std::string& typed);

/// The serial field given back as the device once reported it (restore):
/// `field`'s bytes go out behind the reported word as they are, quotes and
/// bytes above 127 included. Refused, with a message line, when it is not
/// serialFieldRestorable or the reported word is not 8 hex digits.
void restoreSerialField(Session& session, const std::string& field);

/// Calibration against a better reference: `measured` is the output
/// frequency (Hz) a counter measured, so the reference that makes the
/// reported word give it is measured * 2^32 / word. It goes on as
/// setReferenceFrequency takes it (window, rounding, "R=", status query).
/// Refused, with a message line, when the reported word is not in the
/// device's form (isDeviceWordText) or is 0.
void calibrateReference(Session& session, double measured);

/// The reference in micro-hertz rounded half up, as 8 digits "." 6 digits.
/// nullopt outside the window.
std::optional<std::string> referenceText(double reference);

}  // namespace devicelink
