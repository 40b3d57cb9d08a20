#pragma once
// Reading a text file character by character, and writing one whole.

#include <memory>
#include <string>
#include <string_view>

namespace platform {

/// A source of characters; next() gives a byte (0-255), kEnd at the end or
/// kError once a read has failed.
class CharSource {
 public:
  static constexpr int kEnd = -1;
  static constexpr int kError = -2;  ///< error() says why; every later next() too
  virtual ~CharSource() = default;
  virtual int next() = 0;
  /// Why next() gave kError; empty before that.
  virtual std::string error() const { return {}; }
};

struct TextFileResult {
  std::unique_ptr<CharSource> file;  ///< null on failure
  std::string reason;
};

/// Opens a regular file (links followed) for reading; anything else is
/// refused with the reason "<path>: not a regular file (<what it is>)":
/// POSIX names a directory, a FIFO, a character or block device, a socket;
/// Windows a directory or a device (COM1, CON, a pipe). The open never
/// blocks. The file stays open while the object lives.
TextFileResult openTextFile(const std::string& path);

/// The program's standard input as a CharSource; its error() names it
/// "standard input". Whatever it is (a pipe, a file, a terminal) is read.
std::unique_ptr<CharSource> standardInput();

/// Makes `path` a regular file holding exactly `bytes`: written to a new
/// file beside it, then put in its place in one step, so that a failure
/// leaves what was there before. A link is followed: the file it leads to
/// is replaced. Refused, before anything is written, when `path` is
/// something other than a regular file (a directory, a device; POSIX also a
/// FIFO). Empty on success, otherwise "<path>: <cause>", the cause in the
/// system's words where the system failed.
std::string replaceFile(const std::string& path, std::string_view bytes);

}  // namespace platform
