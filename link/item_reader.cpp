#include "link/item_reader.h"

namespace devicelink {
namespace {

constexpr int kBlank = 32, kTab = 9, kLineFeed = 10, kReturn = 13,
              kComma = 44, kQuote = 34, kCode26 = 26;

ItemRead failure(int code) {
  ItemRead r;
  switch (code) {
    case ItemSource::kTimedOut: r.kind = ItemRead::Kind::TimedOut; break;
    case ItemSource::kOverdue: r.kind = ItemRead::Kind::Overdue; break;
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
  for (;; c = source.get()) {
    if (c == ItemSource::kEnd) return item(std::move(text));
    if (c < 0) return failure(c);
    if (c == kCode26) {
      if (text.empty()) return ItemRead{ItemRead::Kind::Code26, {}};
      return item(std::move(text));
    }
    if (c == kReturn) {
      swallowLineFeedAfterReturn(source, diskFile);
      return item(std::move(text));
    }
    if (endsItem(c, diskFile)) return item(std::move(text));
    if (c == kLineFeed || c == kTab) continue;
    if (!append(text, c)) return tooLong();
  }
}

int FileItemSource::get() {
  if (pending_ != kNone) {
    int c = pending_;
    pending_ = kNone;
    return c;
  }
  int c = file_->next();
  if (c == platform::CharSource::kError) return kFailed;
  return c < 0 ? kEnd : c;
}

}  // namespace devicelink
