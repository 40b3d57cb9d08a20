/*
 * Reads a small file with one successful read() and splits a stat line at its outer parentheses; a
 * failed read gives empty text, which the parser turns into nullopt.
 */
#include "platform/posix/process_files.h"

#include <cerrno>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

std::string readSmallFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char text[4096];
  ssize_t n;
  do {
    n = ::read(fd, text, sizeof text);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

std::optional<ProcessStat> parseProcessStat(std::string_view text) {
  const std::size_t open = text.find('(');
  const std::size_t close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  ProcessStat stat;
  // For "42 (a) (b c)) S", open is 3 and close 12, so the 8 characters from 4 on are "a) (b c)".
  stat.command = std::string(text.substr(open + 1, close - open - 1));
  std::istringstream rest{std::string(text.substr(close + 1))};
  for (std::string field; rest >> field;) stat.fields.push_back(field);
  return stat;
}

}  // namespace platform
