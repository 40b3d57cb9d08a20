#pragma once
// Received bytes into command lines, and lines into log text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

/// Collects the bytes of one command line. A CR ends the line; LFs are
/// dropped wherever they occur; every other byte, NUL included, belongs to
/// the line. Bytes past kMaxLine are dropped until the CR, so a line is never
/// longer than kMaxLine.
class LineAssembler {
 public:
  static constexpr std::size_t kMaxLine = 4096;

  /// The finished line (without its CR) when `byte` is a CR.
  std::optional<std::string> feed(unsigned char byte);

 private:
  std::string pending_;
};

/// The line as one line of printable ASCII: a backslash becomes "\\", every
/// byte outside 0x20..0x7E becomes "\xNN" with two lower-case hex digits.
std::string escapeForLog(std::string_view line);

}  // namespace sim
