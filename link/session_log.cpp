#include "link/session_log.h"

#include <cstdio>
#include <ctime>

#include "link/screen_text.h"

namespace devicelink {

std::string utcTimestamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // floor, not a cast: before 1970 a cast would round toward the epoch.
  const sys_time<milliseconds> ms = floor<milliseconds>(when);
  const sys_time<seconds> secs = floor<seconds>(ms);
  const std::time_t t = system_clock::to_time_t(secs);
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>((ms - secs).count()));
  return text;
}

std::string sessionLogLine(std::chrono::system_clock::time_point when, LogDirection direction,
                           std::string_view text) {
  std::string line = utcTimestamp(when);
  line += direction == LogDirection::Sent ? " > " : " < ";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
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
