#pragma once
// Reading one item: the unit of both the configuration file and the
// device's replies.

#include <memory>
#include <string>

#include "platform/text_file.h"

namespace devicelink {

/// A character source for the item rule. get() gives a character code
/// (0-255) or one of the negative codes below.
class ItemSource {
 public:
  static constexpr int kEnd = -1;       ///< end of file
  static constexpr int kTimedOut = -2;  ///< no character within the limit
  static constexpr int kFailed = -3;    ///< I/O failure or hang-up
  static constexpr int kOverdue = -4;   ///< past the deadline for the whole item
  virtual ~ItemSource() = default;
  virtual int get() = 0;
  /// Gives back the character get() returned last (disk files only).
  virtual void unget(int c) = 0;
};

/// The most characters an item may hold. The longest the device sends is
/// 38, a configuration item is a port name or a number; 255 is also the most
/// a typed line holds.
inline constexpr std::size_t kMaxItemLength = 255;

struct ItemRead {
  enum class Kind {
    Item,        ///< `text` holds the item
    Code26,      ///< a character of code 26 came first
    EndOfFile,   ///< the file ended before an item began
    TooLong,     ///< more than kMaxItemLength characters; read no further
    TimedOut,    ///< no character within the limit for one
    Overdue,     ///< the item was not complete by the deadline for the whole
    Failed,
  };
  Kind kind = Kind::Item;
  std::string text;
};

/// The item rule. Blanks in front are skipped (only blanks: a tab or line
/// feed ends the skipping and is dropped). An item starting with a double
/// quote runs to the next double quote; the rest of that field up to its
/// terminator is dropped with the terminator. Otherwise the item runs to the
/// first comma or carriage return, which is consumed. Line feeds and tabs are
/// dropped everywhere, other control characters kept. Code 26 ends an item;
/// as its first character it fails the read. An item that would hold more
/// than kMaxItemLength characters fails as TooLong as soon as the first
/// character too many is read.
///
/// With `diskFile`: a CR LF pair is one line end, a line feed alone also
/// ends an item (files here end lines with LF), and the end of the file ends
/// an item that has begun.
ItemRead scanItem(ItemSource& source, bool diskFile);

/// A disk file as an item source. It owns the file and keeps the character
/// read ahead after a carriage return for the next item.
class FileItemSource : public ItemSource {
 public:
  explicit FileItemSource(std::unique_ptr<platform::CharSource> file) : file_(std::move(file)) {}
  int get() override;
  void unget(int c) override { pending_ = c; }
  /// One item by the disk-file rule.
  ItemRead nextItem() { return scanItem(*this, true); }
  /// Why a read failed (Kind::Failed): the file's read error.
  std::string readError() const { return file_->error(); }

 private:
  static constexpr int kNone = -100;
  std::unique_ptr<platform::CharSource> file_;
  int pending_ = kNone;
};

}  // namespace devicelink
