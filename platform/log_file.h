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

/// Opens `path` for appending, creating it when it does not exist with the
/// rights a new file gets there (POSIX: mode 0666 less the umask; Windows:
/// those of its folder). Lines from several programs at once do not mix.
/// Refused, with "<path>: " and the cause, before a line reaches it: what
/// may be a serial port, the device's among them. POSIX: any terminal (the
/// program's own or another), the file that is the program's standard
/// output (not a device), and a FIFO that nobody reads; writes wait for a
/// slow reader. Windows: any device, by its name (COM1, CON, NUL) before it
/// is opened or by what the opened file is; only a file on a disk is taken.
LogFileResult openLogFile(const std::string& path);

}  // namespace platform
