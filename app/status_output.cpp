/*
 * Renders a device state as text by trimming the line devicelink::statusLine builds, or as JSON by
 * joining fixed member names with values that have each passed through jsonNumber or jsonString,
 * which do all the null handling and escaping.
 */
#include "app/status_output.h"

#include <charconv>
#include <cmath>

#include "link/screen_text.h"
#include "link/session.h"
#include "link/session_log.h"
#include "link/status.h"

namespace app {

std::string statusText(const devicelink::DeviceState& state) {
  std::string line = devicelink::statusLine(state);
  // The screen's line begins with the blank behind the echo column.
  if (!line.empty() && line.front() == ' ') line.erase(0, 1);
  return line;
}

std::string jsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308;
  // to_chars adds no terminating zero, hence the string built from two pointers.
  char text[64];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  if (error != std::errc()) return "null";
  return std::string(text, end);
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Tested first, because both characters are printable and would otherwise go out unescaped.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (devicelink::isPrintableAscii(byte)) {
      out += c;
    } else {
      devicelink::appendEscapedByte(out, "\\u00", byte);
    }
  }
  out += '"';
  return out;
}

std::string statusJson(const devicelink::DeviceState& state) {
  std::string out = "{\"time\":" + jsonString(devicelink::utcTimestamp(state.QueryTime));
  out += ",\"reference_hz\":" + jsonNumber(state.ReferenceFrequency);
  out += ",\"word\":" + jsonString(state.ReportedWordText);
  out += ",\"serial\":" + jsonString(state.SerialNumberText);
  out += ",\"frequency_hz\":" + jsonNumber(state.OutputFrequency);
  out += ",\"second_item\":" + jsonString(state.SecondItemText);
  out += "}";
  return out;
}

}  // namespace app
