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
  static constexpr int kNotAscii = -5;  ///< a UTF-16 file's character outside ASCII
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
    NotAscii,    ///< a UTF-16 file holds a character outside ASCII in the item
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
///
/// Files as Windows editors save them are read too, by the byte-order mark
/// they begin with: a UTF-8 mark (EF BB BF) is skipped; after a UTF-16 mark
/// (FF FE little-endian, FE FF big-endian, as Windows PowerShell 5.1's `>`
/// writes) each 16-bit unit is one character, and one outside ASCII is
/// kNotAscii (refusedCharacter() names it). Without a mark the bytes are the
/// characters, as ever.
class FileItemSource : public ItemSource {
 public:
  explicit FileItemSource(std::unique_ptr<platform::CharSource> file) : file_(std::move(file)) {}
  int get() override;
  void unget(int c) override { pending_ = c; }
  /// One item by the disk-file rule.
  ItemRead nextItem() { return scanItem(*this, true); }
  /// Why a read failed (Kind::Failed): the file's read error, or a UTF-16
  /// file that ends inside a character.
  std::string readError() const { return error_.empty() ? file_->error() : error_; }
  /// The character outside ASCII of the last Kind::NotAscii, as "U+00E9".
  const std::string& refusedCharacter() const { return refused_; }

 private:
  enum class Encoding { NotYetKnown, Bytes, Utf16LittleEndian, Utf16BigEndian };
  static constexpr int kNone = -100;
  /// The next byte of the file: those read ahead for the mark first.
  int nextByte();
  /// Reads the mark, if any; bytes that are no mark are read again.
  void findEncoding();
  int nextUtf16();
  std::unique_ptr<platform::CharSource> file_;
  int pending_ = kNone;
  Encoding encoding_ = Encoding::NotYetKnown;
  int ahead_[3] = {};
  int aheadCount_ = 0;
  int aheadPosition_ = 0;
  std::string error_;
  std::string refused_;
};

}  // namespace devicelink
