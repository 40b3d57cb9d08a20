/*
 * Cuts a stream of character codes into items, by one scanner for disk files and the device's
 * line, and decodes files that begin with a byte-order mark. The scanner pulls codes one by one
 * from an ItemSource; a negative code stops it at once, and text gathered so far survives only the
 * end of the file. FileItemSource::get supplies the codes: first a character given back, then the
 * file's bytes or 16-bit units, once the first read has settled the encoding.
 */
#include "link/item_reader.h"

namespace devicelink {
namespace {

constexpr int kBlank = 32, kTab = 9, kLineFeed = 10, kReturn = 13,
              kComma = 44, kQuote = 34, kCode26 = 26;

// Callers deal with kEnd first; here it would come out as Failed.
ItemRead failure(int code) {
  ItemRead r;
  switch (code) {
    case ItemSource::kTimedOut: r.kind = ItemRead::Kind::TimedOut; break;
    case ItemSource::kOverdue: r.kind = ItemRead::Kind::Overdue; break;
    case ItemSource::kNotAscii: r.kind = ItemRead::Kind::NotAscii; break;
    default: r.kind = ItemRead::Kind::Failed; break;
  }
  return r;
}

/// Appends c, or gives false when the item is already as long as it may be.
bool append(std::string& text, int c) {
  if (text.size() == kMaxItemLength) return false;
  text.push_back(static_cast<char>(c));
  return true;
}

ItemRead tooLong() { return ItemRead{ItemRead::Kind::TooLong, {}}; }

ItemRead item(std::string text) { return ItemRead{ItemRead::Kind::Item, std::move(text)}; }

/// On disk a CR swallows the LF right after it: one line end.
void swallowLineFeedAfterReturn(ItemSource& source, bool diskFile) {
  // On the line nothing is read ahead, since that read could wait for a character that is not
  // coming. The line feed stays for the next item, where it ends the skipping of blanks: "X\r\n
  // Y\r" gives "X" and "  Y".
  if (!diskFile) return;
  int next = source.get();
  if (next != kLineFeed && next >= 0) source.unget(next);
}

bool endsItem(int c, bool diskFile) {
  return c == kComma || c == kReturn || (diskFile && c == kLineFeed);
}

/// After a closing quote: drop what is left of the field and its terminator,
/// so the next item starts after it rather than reading an empty one.
ItemRead finishQuoted(ItemSource& source, bool diskFile, std::string text) {
  // A failure before the terminator fails the whole read, although the quoted text is already
  // complete.
  for (;;) {
    int c = source.get();
    if (c == ItemSource::kEnd) return item(std::move(text));
    if (c < 0) return failure(c);
    if (c == kReturn) swallowLineFeedAfterReturn(source, diskFile);
    if (endsItem(c, diskFile) || c == kCode26) return item(std::move(text));
  }
}

ItemRead readQuoted(ItemSource& source, bool diskFile) {
  std::string text;
  for (;;) {
    int c = source.get();
    if (c == ItemSource::kEnd) return item(std::move(text));
    if (c < 0) return failure(c);
    if (c == kQuote) return finishQuoted(source, diskFile, std::move(text));
    // Commas, returns and code 26 are plain text between quotes, so "1,5" stays one item.
    if (!append(text, c)) return tooLong();
  }
}

}  // namespace

ItemRead scanItem(ItemSource& source, bool diskFile) {
  // Skip the blanks in front; anything else starts the item.
  int c = source.get();
  while (c == kBlank) c = source.get();
  if (c == ItemSource::kEnd) return ItemRead{ItemRead::Kind::EndOfFile, {}};
  if (c < 0) return failure(c);
  if (c == kQuote) return readQuoted(source, diskFile);

  std::string text;
  // The first pass uses the character that ended the skipping; later ones are read by the loop's
  // step, which continue also reaches.
  for (;; c = source.get()) {
    if (c == ItemSource::kEnd) return item(std::move(text));
    if (c < 0) return failure(c);
    if (c == kCode26) {
      // Dropped tabs and line feeds leave text empty, so code 26 after them still counts as first.
      if (text.empty()) return ItemRead{ItemRead::Kind::Code26, {}};
      return item(std::move(text));
    }
    if (c == kReturn) {
      // Must come before the return: a line feed left behind on disk would read as an empty item.
      swallowLineFeedAfterReturn(source, diskFile);
      return item(std::move(text));
    }
    if (endsItem(c, diskFile)) return item(std::move(text));
    // On disk only tabs get this far, endsItem having taken the line feed.
    if (c == kLineFeed || c == kTab) continue;
    if (!append(text, c)) return tooLong();
  }
}

int FileItemSource::nextByte() {
  if (aheadPosition_ < aheadCount_) return ahead_[aheadPosition_++];
  return file_->next();
}

void FileItemSource::findEncoding() {
  encoding_ = Encoding::Bytes;
  // Up to three bytes, as far as they could still be a mark.
  constexpr int kUtf8Mark[3] = {0xEF, 0xBB, 0xBF};
  while (aheadCount_ < 3) {
    const int c = file_->next();
    // The end or error is not kept: the bytes read so far are replayed, and the read after them
    // has to meet it again.
    if (c < 0) break;
    ahead_[aheadCount_++] = c;
    if (aheadCount_ == 2 && ahead_[0] == 0xFF && ahead_[1] == 0xFE) {
      encoding_ = Encoding::Utf16LittleEndian;
      // Forgets the mark so that nextByte does not replay it as text.
      aheadCount_ = 0;
      return;
    }
    if (aheadCount_ == 2 && ahead_[0] == 0xFE && ahead_[1] == 0xFF) {
      encoding_ = Encoding::Utf16BigEndian;
      aheadCount_ = 0;
      return;
    }
    const bool mayBeUtf16 = aheadCount_ == 1 && (c == 0xFF || c == 0xFE);
    bool mayBeUtf8 = true;
    for (int i = 0; i < aheadCount_; ++i) mayBeUtf8 = mayBeUtf8 && ahead_[i] == kUtf8Mark[i];
    // No mark is possible any more. For FF 43 this is reached at the second byte, and both are
    // replayed as characters.
    if (!mayBeUtf8 && !mayBeUtf16) return;
  }
  // A third byte that did not match has returned above, so three bytes here are the whole mark.
  if (aheadCount_ == 3) aheadCount_ = 0;  // the UTF-8 mark: skipped
}

int FileItemSource::nextUtf16() {
  const auto unit = [this]() -> int {
    const int first = nextByte();
    if (first < 0) return first;
    const int second = nextByte();
    if (second < 0) {
      // Only an end of file sets error_; after a read error it stays empty, and readError gives
      // the file's own reason.
      if (second == platform::CharSource::kEnd) error_ = "the file ends inside a UTF-16 character";
      return platform::CharSource::kError;
    }
    return encoding_ == Encoding::Utf16LittleEndian ? first | (second << 8) : (first << 8) | second;
  };
  const int c = unit();
  if (c < 0 || c < 0x80) return c;
  int codePoint = c;
  // A surrogate pair is one character, named as such.
  if (c >= 0xD800 && c <= 0xDBFF) {
    const int low = unit();
    if (low < 0) return low;
    // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (low >= 0xDC00 && low <= 0xDFFF) codePoint = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  refused_ = "U+";
  const int digits = codePoint > 0xFFFF ? 5 : 4;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) refused_ += kHex[(codePoint >> shift) & 0xF];
  return kNotAscii;
}

int FileItemSource::get() {
  // Comes before any decoding, because a character given back is already decoded.
  if (pending_ != kNone) {
    int c = pending_;
    pending_ = kNone;
    return c;
  }
  if (encoding_ == Encoding::NotYetKnown) findEncoding();
  const int c = encoding_ == Encoding::Bytes ? nextByte() : nextUtf16();
  // Passed on first, since the last line would turn this negative code into kEnd.
  if (c == kNotAscii) return c;
  if (c == platform::CharSource::kError) return kFailed;
  return c < 0 ? kEnd : c;
}

}  // namespace devicelink
