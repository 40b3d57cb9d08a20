#pragma once
// Reading a text file character by character.

#include <memory>
#include <string>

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

/// Opens a regular file (links followed) for reading; anything else (a
/// directory, a FIFO, a device) is refused with the reason "<path>: not a
/// regular file (a FIFO)" and so on. The open never blocks. The file stays
/// open while the object lives.
TextFileResult openTextFile(const std::string& path);

}  // namespace platform
