#pragma once
// A file that lines are appended to, each one written out at once.

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class LineSink {
 public:
  virtual ~LineSink() = default;
  /// Appends the text and a line end, in one write, before returning: a
  /// line is in the file even when the program is killed right after.
  /// False when the write failed.
  virtual bool writeLine(std::string_view text) = 0;
};

struct LogFileResult {
  std::unique_ptr<LineSink> file;  ///< null on failure
  std::string reason;              ///< on failure: "<path>: <cause>"
};

/// Opens `path` for appending, creating it (mode 0666 less the umask) when
/// it does not exist. Lines from several programs at once do not mix.
/// Refused, with "<path>: " and the cause: any terminal (the program's own
/// or another), the file that is the program's standard output (not a
/// device), and a FIFO that nobody reads. Writes wait for a slow reader.
LogFileResult openLogFile(const std::string& path);

}  // namespace platform
