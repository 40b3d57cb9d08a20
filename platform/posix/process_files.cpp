/*
 * Reads a small file into a stack buffer with one successful read, and splits a stat line into its
 * command and blank-separated fields. The caller carries the text from one to the other; the empty
 * text of a failed read parses to nullopt.
 */
#include "platform/posix/process_files.h"

#include <cerrno>
#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

std::string readSmallFile(const std::string& path) { return readSmallFileAt(AT_FDCWD, path.c_str()); }

std::string readSmallFileAt(int directory, const char* name) {
  const int fd = ::openat(directory, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char text[4096];
  ssize_t n;
  do {
    n = ::read(fd, text, sizeof text);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

std::optional<ProcessStat> parseProcessStat(std::string_view text, std::size_t fieldLimit) {
  const std::size_t open = text.find('(');
  const std::size_t close = text.rfind(')');
  // For ")(" both are found but in the wrong order, and the unsigned length below would wrap.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  ProcessStat stat;
  stat.command = std::string(text.substr(open + 1, close - open - 1));
  std::string_view rest = text.substr(close + 1);
  constexpr std::string_view kBlanks = " \t\n";
  while (stat.fields.size() < fieldLimit) {
    const std::size_t start = rest.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    // The last field may have no blank after it: min turns npos into the remaining length, which
    // keeps remove_prefix in range.
    const std::size_t end = std::min(rest.find_first_of(kBlanks), rest.size());
    stat.fields.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  return stat;
}

}  // namespace platform
