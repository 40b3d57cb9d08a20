#pragma once
// The device's command lines: their texts, and what may go into them.
//
// Every line the program sends is built here, so the checks below are the
// whole rule for what reaches the device.

#include <cstdint>
#include <string>
#include <string_view>

namespace devicelink {

/// Asks for the status reply (two items).
inline constexpr std::string_view kStatusQuery = "S";
/// Stores the device's settings in its EEPROM.
inline constexpr std::string_view kStoreInEeprom = "E";

/// "F=" + the word as 8 upper-case hex digits + the serial-number field.
std::string frequencyCommand(std::uint32_t word, std::string_view serialNumber);
/// "F=" + the word digits as the device reported them + the serial number.
std::string frequencyCommand(std::string_view wordText, std::string_view serialNumber);
/// "R=" + the reference as the device takes it (see referenceText).
std::string referenceCommand(std::string_view referenceText);

/// True when `text`, sent back to the device, would break the framing: a CR
/// or LF splits the command line, a comma or code 26 the device's next reply.
/// Only a quoted status reply brings such characters into the fields.
bool breaksFraming(std::string_view text);

/// True when `text` can travel inside the status reply unharmed: it does not
/// break the framing, and holds no double quote (which would start a quoted
/// item) and no other control character. A typed serial number must pass
/// this, since the device reports it back.
bool serialNumberAllowed(std::string_view text);

/// True when `field`, sent behind the word digits, comes back from the
/// device byte for byte: at most the 8 bytes of the field, and none that
/// breaks the framing or that the reply reader drops (tab, line feed). A
/// restore gives the device its own bytes back this way; quotes and bytes
/// above 127 pass, as the device reported them.
bool serialFieldRestorable(std::string_view field);

/// True for exactly 8 hexadecimal digits, either case: the reported word
/// as key N may send it back (as the device wrote it).
bool isWordText(std::string_view text);

/// True for exactly 8 digits 0-9 and A-F, the form in which the device
/// sends its word: only such a word is a base a step may count from (other
/// letters would count by the digit rule, far from the device's word).
bool isDeviceWordText(std::string_view text);

}  // namespace devicelink
