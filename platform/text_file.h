#pragma once
// Reading a text file character by character.

#include <memory>
#include <string>

namespace platform {

/// A source of characters; next() gives -1 at the end.
class CharSource {
 public:
  virtual ~CharSource() = default;
  virtual int next() = 0;
};

struct TextFileResult {
  std::unique_ptr<CharSource> file;  ///< null on failure
  std::string reason;
};

/// Opens a file for reading. The file stays open while the object lives.
TextFileResult openTextFile(const std::string& path);

}  // namespace platform
