#pragma once
// The session log's texts: a UTC timestamp and one line per line sent to the
// device or reply item received.

#include <chrono>
#include <string>
#include <string_view>

namespace devicelink {

/// ISO 8601 in UTC with milliseconds (truncated): "2026-12-22T06:30:00.123Z".
std::string utcTimestamp(std::chrono::system_clock::time_point when);

enum class LogDirection { Sent, Received };

/// The timestamp, a blank, ">" for sent or "<" for received, a blank, and
/// the text with every byte outside printable ASCII written as \xNN (two
/// lower-case hex digits, as the simulator logs) and a backslash as "\\",
/// so that one line holds one item and reads back unambiguously. No line
/// end.
std::string sessionLogLine(std::chrono::system_clock::time_point when, LogDirection direction,
                           std::string_view text);

}  // namespace devicelink
