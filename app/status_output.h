#pragma once
// The status as command mode prints it: the status line as plain text, or
// one JSON object.

#include <string>
#include <string_view>

namespace devicelink {
struct DeviceState;
}

namespace app {

/// The screen's status line without its leading column move and blank:
/// "R=50255000.000000Hz F=32F0B146SN000001        10000000.004566 Hz 32F0B146 hex".
std::string statusText(const devicelink::DeviceState& state);

/// {"time":"...","reference_hz":...,"word":"...","serial":"...","frequency_hz":...,
/// "second_item":"..."}, members always in this order; the time is the
/// state's QueryTime, UTC with milliseconds. Numbers are written so that they
/// read back as the same double (shortest round trip); a value that is not
/// finite, which JSON cannot hold, is null. The word is the one the device
/// reported; second_item the reply's second item as it came.
std::string statusJson(const devicelink::DeviceState& state);

/// A JSON number: the shortest text that reads back as the same double;
/// null when not finite.
std::string jsonNumber(double value);

/// A JSON string, quoted. Quote and backslash escaped; every byte outside
/// printable ASCII as \u00XX (the byte taken as the code point of the same
/// number), so the output is ASCII, valid UTF-8 whatever the device sent.
std::string jsonString(std::string_view text);

}  // namespace app
