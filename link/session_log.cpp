/*
 * Turns a moment and one piece of device traffic into a single line of printable ASCII.
 * sessionLogLine starts from utcTimestamp's text, adds the direction mark, then copies the bytes
 * one by one, escaping as it goes. Neither function keeps any state.
 */
#include "link/session_log.h"

#include <cstdio>

#include "link/screen_text.h"

namespace devicelink {

std::string utcTimestamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // floor, not a cast: before 1970 a cast would round toward the epoch.
  const sys_time<milliseconds> ms = floor<milliseconds>(when);
  // The calendar of <chrono>, not gmtime_r: the same on every system.
  const sys_days day = floor<days>(ms);
  const year_month_day date(day);
  // Not negative, since day was floored too: 500 ms before the epoch is day -1 plus 86399500 ms,
  // which gives 23:59:59.500.
  const hh_mm_ss<milliseconds> time(ms - day);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return text;
}

std::string sessionLogLine(std::chrono::system_clock::time_point when, LogDirection direction,
                           std::string_view text) {
  std::string line = utcTimestamp(when);
  switch (direction) {
    case LogDirection::Sent: line += " > "; break;
    case LogDirection::Received: line += " < "; break;
    case LogDirection::Discarded: line += " - "; break;
  }
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Tested before isPrintableAscii, which a backslash would pass and so go out single.
    if (byte == '\\') {
      line += "\\\\";
    } else if (isPrintableAscii(byte)) {
      line += c;
    } else {
      appendEscapedByte(line, "\\x", byte);
    }
  }
  return line;
}

}  // namespace devicelink
