#pragma once
// The session log's texts: a UTC timestamp and one line per line sent to the
// device or reply item received.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/log_file.h"

namespace devicelink {

/// ISO 8601 in UTC with milliseconds (truncated): "2026-12-22T06:30:00.123Z".
std::string utcTimestamp(std::chrono::system_clock::time_point when);

/// Discarded: bytes dropped unread while waiting for the line to fall quiet
/// (command mode, after a reply not in the device's form).
enum class LogDirection { Sent, Received, Discarded };

/// The timestamp, a blank, ">" for sent, "<" for received or "-" for
/// discarded, a blank, and
/// the text with every byte outside printable ASCII written as \xNN (two
/// lower-case hex digits, as the simulator logs) and a backslash as "\\",
/// so that one line holds one item and reads back unambiguously. No line
/// end.
std::string sessionLogLine(std::chrono::system_clock::time_point when, LogDirection direction,
                           std::string_view text);

/// The session log (--log): every line sent to the device and every reply
/// item received, one line each, written out at once; also what was
/// discarded unread, one line each time.
class SessionLog {
 public:
  using Clock = std::chrono::system_clock::time_point (*)();

  explicit SessionLog(std::unique_ptr<platform::LineSink> file,
                      Clock clock = &std::chrono::system_clock::now)
      : file_(std::move(file)), clock_(clock) {}

  /// False when the line could not be written.
  bool record(LogDirection direction, std::string_view text) {
    return file_->writeLine(sessionLogLine(clock_(), direction, text));
  }

 private:
  std::unique_ptr<platform::LineSink> file_;
  Clock clock_;
};

}  // namespace devicelink
