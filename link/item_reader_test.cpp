#include "link/item_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace devicelink {
namespace {

using namespace std::string_literals;

/// Bytes, then the end of the file, or a read error with `failAtEnd`.
class StringSource : public platform::CharSource {
 public:
  explicit StringSource(std::string bytes, bool failAtEnd = false)
      : bytes_(std::move(bytes)), failAtEnd_(failAtEnd) {}
  int next() override {
    // The cast keeps bytes above 127 positive; as negative numbers they would be taken for an end
    // or error code.
    if (pos_ < bytes_.size()) return static_cast<unsigned char>(bytes_[pos_++]);
    return failAtEnd_ ? kError : kEnd;
  }
  std::string error() const override { return failAtEnd_ ? "disk on fire" : ""; }

 private:
  std::string bytes_;
  bool failAtEnd_;
  std::size_t pos_ = 0;
};

/// The serial rule over a byte string; past its end the line goes silent.
class LineSource : public ItemSource {
 public:
  explicit LineSource(std::string bytes) : bytes_(std::move(bytes)) {}
  int get() override {
    // Running out gives a timeout rather than an end of file, so an unfinished item is lost
    // instead of being returned.
    return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : kTimedOut;
  }
  // scanItem gives a character back only under the disk rule, so a call here means the serial path
  // has begun to look ahead, which on a live line could mean waiting for a byte that does not
  // come.
  void unget(int) override { ADD_FAILURE() << "the serial rule never looks ahead"; }
  std::size_t consumed() const { return pos_; }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

std::vector<std::string> fileItems(const std::string& bytes, std::size_t count) {
  // One source serves all the reads, because the character read ahead after a carriage return is
  // kept in it between items.
  FileItemSource file(std::make_unique<StringSource>(bytes));
  std::vector<std::string> items;
  for (std::size_t i = 0; i < count; ++i) {
    ItemRead r = file.nextItem();
    // Any kind but Item becomes a marker, so a failed read shows in the comparison instead of
    // passing as an empty item.
    items.push_back(r.kind == ItemRead::Kind::Item ? r.text : "<fail>");
  }
  return items;
}

std::vector<std::string> lineItems(const std::string& bytes, std::size_t count) {
  LineSource line(bytes);
  std::vector<std::string> items;
  for (std::size_t i = 0; i < count; ++i) {
    ItemRead r = scanItem(line, false);
    // Timeout and code 26 get markers of their own, since the reply cases must tell these two
    // failures apart.
    switch (r.kind) {
      case ItemRead::Kind::Item: items.push_back(r.text); break;
      case ItemRead::Kind::TimedOut: items.push_back("<timeout>"); break;
      case ItemRead::Kind::Code26: items.push_back("<26>"); break;
      default: items.push_back("<other>"); break;
    }
  }
  return items;
}

struct Case {
  const char* name;
  std::string bytes;
  // Its size also sets how many reads are made, so bytes after the last expected item are not
  // looked at.
  std::vector<std::string> items;
};

TEST(ConfigurationFileItems, ReadTheUsualForms) {
  // In the bare CR case the look-ahead after "COM1" reads "1", which is no line feed, and gives it
  // back, so the next item is still "10000000". The s suffix keeps a string's full length past a
  // NUL, and "\0" stands apart from "5" because "\05" would be a single octal escape.
  const std::vector<Case> cases = {
      {"CR LF lines", "COM1\r\n10000000\r\n", {"COM1", "10000000"}},
      {"LF lines, as Linux editors write them", "COM1\n10000000\n", {"COM1", "10000000"}},
      {"one line with a comma", "COM1,10000000\r\n", {"COM1", "10000000"}},
      {"leading blanks on both lines", "   COM1\r\n  10000000\r\n", {"COM1", "10000000"}},
      {"leading blanks after LF", "  com2\n   5E6\n", {"com2", "5E6"}},
      {"no final line end", "COM1\r\n10000000", {"COM1", "10000000"}},
      {"bare CR keeps the next character", "COM1\r10000000\r", {"COM1", "10000000"}},
      {"trailing blanks stay in the item", "COM1   \r\n1\r\n", {"COM1   ", "1"}},
      {"tabs are dropped", "\tCOM1\r\n1\t2\r\n", {"COM1", "12"}},
      {"quoted items, terminators consumed", "\"COM1\"\r\n\"1,5\"\r\n", {"COM1", "1,5"}},
      {"quoted item then comma", "\"COM1\",7\n", {"COM1", "7"}},
      {"code 26 ends an item", "COM1\x1a", {"COM1"}},
      {"an empty line is an empty item", "\nCOM1\n", {"", "COM1"}},
      // A NUL is data wherever it stands, never the end of the file.
      {"NUL starts an item", "\0COM1\n\0"s "5\n", {"\0COM1"s, "\0"s "5"}},
      {"NUL after the blanks in front", "  \0X\n"s, {"\0X"s}},
      {"NUL inside a quoted item", "\"A\0B\",\"\0\"\n"s, {"A\0B"s, "\0"s}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fileItems(c.bytes, c.items.size()), c.items) << c.name;
  }
}

TEST(ConfigurationFileItems, FailsAtTheEndOrOnCode26First) {
  FileItemSource one(std::make_unique<StringSource>("COM1\r\n"));
  EXPECT_EQ(one.nextItem().kind, ItemRead::Kind::Item);
  // The CR LF went with the first item, so the end is found before a second begins, not after an
  // empty one.
  EXPECT_EQ(one.nextItem().kind, ItemRead::Kind::EndOfFile);

  FileItemSource empty(std::make_unique<StringSource>(""));
  EXPECT_EQ(empty.nextItem().kind, ItemRead::Kind::EndOfFile);

  FileItemSource blanks(std::make_unique<StringSource>("    "));
  EXPECT_EQ(blanks.nextItem().kind, ItemRead::Kind::EndOfFile);

  FileItemSource marker(std::make_unique<StringSource>("COM1\r\n\x1a"));
  EXPECT_EQ(marker.nextItem().kind, ItemRead::Kind::Item);
  // Code 26 fails the read only while the item's text is empty; after "COM1" in the same item it
  // would just end it.
  EXPECT_EQ(marker.nextItem().kind, ItemRead::Kind::Code26);
}

// A read error is no end of the file: not even an item that has begun is
// taken, and the cause is kept for the message.
TEST(ConfigurationFileItems, ReadErrorFailsTheRead) {
  // The strings run out in five different states: before anything, among leading blanks, in a
  // plain item, inside quotes, and after the closing quote while the terminator is still sought.
  for (const char* bytes : {"", "   ", "COM1", "\"COM1", "\"COM1\""}) {
    FileItemSource file(std::make_unique<StringSource>(bytes, true));
    EXPECT_EQ(file.nextItem().kind, ItemRead::Kind::Failed) << bytes;
    EXPECT_EQ(file.readError(), "disk on fire") << bytes;
  }
  // Items already ended are whole; the error comes with the next read.
  for (const char* bytes : {"COM1\r\n10000000\r\n", "COM1\r10000000\r"}) {
    // The look-ahead after the last carriage return already meets the error but drops it, as only
    // characters are given back. The source reports it again at the third read.
    FileItemSource file(std::make_unique<StringSource>(bytes, true));
    EXPECT_EQ(file.nextItem().text, "COM1") << bytes;
    EXPECT_EQ(file.nextItem().text, "10000000") << bytes;
    EXPECT_EQ(file.nextItem().kind, ItemRead::Kind::Failed) << bytes;
  }
}

/// `text` (ASCII, or \u escapes below) as UTF-16 after its byte-order mark.
std::string utf16(std::u16string_view text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// The encodings Windows editors and shells save a file in: the mark tells
// which, and the items are the same as in the plain file. A character
// outside ASCII in a UTF-16 item is refused and named; bytes that only
// begin like a mark are the file's own.
TEST(ConfigurationFileItems, ReadInTheEncodingTheirMarkNames) {
  struct EncodingCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> items;  ///< "<not ASCII U+....>" for a refused character
  };
  const std::string lines = "COM1\r\n10000000\r\n";
  const std::vector<EncodingCase> cases = {
      {"plain bytes", lines, {"COM1", "10000000"}},
      {"UTF-8 with its mark (Notepad)", "\xEF\xBB\xBF" + lines, {"COM1", "10000000"}},
      {"UTF-8 mark, blanks in front", "\xEF\xBB\xBF  COM2\n 5E6\n", {"COM2", "5E6"}},
      {"UTF-8 mark, one line", "\xEF\xBB\xBF" "COM1,10000000", {"COM1", "10000000"}},
      {"UTF-16LE (PowerShell 5.1's >)", utf16(u"COM1\r\n10000000\r\n", false), {"COM1", "10000000"}},
      {"UTF-16BE", utf16(u"COM1\r\n10000000\r\n", true), {"COM1", "10000000"}},
      {"UTF-16LE, quoted, no final line end", utf16(u"\"COM3\",\"1,5\"", false), {"COM3", "1,5"}},
      {"UTF-16LE, code 26 ends the item", utf16(u"COM1\x1a", false), {"COM1"}},
      {"UTF-16LE, a character outside ASCII", utf16(u"COM1\r\n10 MHz \u00e9\r\n", false),
       {"COM1", "<not ASCII U+00E9>"}},
      {"UTF-16BE, one outside the BMP", utf16(u"C\U0001F600M1\r\n", true), {"<not ASCII U+1F600>"}},
      {"UTF-16LE, a Latin-1 byte's value", utf16(u"COM\u00b9\r\n", false), {"<not ASCII U+00B9>"}},
      // Only a whole mark is one: these are the file's characters.
      {"EF BB alone", "\xEF\xBB" "COM1\n", {"\xEF\xBB" "COM1"}},
      {"FF alone", "\xFF" "COM1\n", {"\xFF" "COM1"}},
      {"FE then not FF", "\xFE" "COM1\n", {"\xFE" "COM1"}},
      {"a mark's bytes later on", "COM1\n\xEF\xBB\xBF" "5\n", {"COM1", "\xEF\xBB\xBF" "5"}},
      {"a short file", "\xEF", {"\xEF"}},
  };
  for (const EncodingCase& c : cases) {
    FileItemSource file(std::make_unique<StringSource>(c.bytes));
    std::vector<std::string> items;
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      const ItemRead r = file.nextItem();
      if (r.kind == ItemRead::Kind::NotAscii) {
        items.push_back("<not ASCII " + file.refusedCharacter() + ">");
      } else {
        items.push_back(r.kind == ItemRead::Kind::Item ? r.text : "<fail>");
      }
    }
    EXPECT_EQ(items, c.items) << c.name;
  }
}

// A UTF-16 file that ends inside a character is a failed read, with the
// reason; one that ends between characters ends as any file does.
TEST(ConfigurationFileItems, Utf16EndingInsideACharacterFailsTheRead) {
  FileItemSource odd(std::make_unique<StringSource>(utf16(u"COM1", false) + "\x31"));
  EXPECT_EQ(odd.nextItem().kind, ItemRead::Kind::Failed);
  EXPECT_EQ(odd.readError(), "the file ends inside a UTF-16 character");

  FileItemSource even(std::make_unique<StringSource>(utf16(u"COM1\r\n", false)));
  EXPECT_EQ(even.nextItem().text, "COM1");
  EXPECT_EQ(even.nextItem().kind, ItemRead::Kind::EndOfFile);

  FileItemSource failing(std::make_unique<StringSource>(utf16(u"COM1", false), true));
  EXPECT_EQ(failing.nextItem().kind, ItemRead::Kind::Failed);
  EXPECT_EQ(failing.readError(), "disk on fire");
}

// An item holds at most kMaxItemLength characters, by either rule and
// quoted or not; what is skipped or dropped does not count. A longer one is
// refused as soon as its first character too many is read, so a source
// without end is never read past it.
TEST(ItemLength, IsBoundedInBothRules) {
  const std::string longest(kMaxItemLength, 'A');
  const std::string tooLong(kMaxItemLength + 1, 'A');
  // Three tabs are added, two in the middle and one in front, so 258 characters come before the
  // carriage return but only 255 are kept.
  std::string withTabs = longest;
  withTabs.insert(100, "\t\t");
  withTabs.insert(0, 1, '\t');
  withTabs += '\r';
  struct LengthCase {
    const char* name;
    std::string bytes;
    bool fits;
  } cases[] = {
      {"longest", longest + "\r", true},
      {"one too many", tooLong + "\r", false},
      {"far too many", std::string(100000, 'A') + "\r", false},
      {"longest quoted", "\"" + longest + "\"\r", true},
      {"quoted one too many", "\"" + tooLong + "\"\r", false},
      {"blanks in front do not count", "     " + longest + "\r", true},
      {"dropped tabs do not count", withTabs, true},
      {"without an end", std::string(1000000, 'X'), false},
  };
  for (const LengthCase& c : cases) {
    LineSource line(c.bytes);
    const ItemRead onLine = scanItem(line, false);
    FileItemSource file(std::make_unique<StringSource>(c.bytes));
    const ItemRead onDisk = file.nextItem();
    // Both readings must agree, since the limit sits in the append step that the two rules share.
    for (const ItemRead* read : {&onLine, &onDisk}) {
      if (c.fits) {
        EXPECT_EQ(read->kind, ItemRead::Kind::Item) << c.name;
        EXPECT_EQ(read->text, longest) << c.name;
      } else {
        EXPECT_EQ(read->kind, ItemRead::Kind::TooLong) << c.name;
        // A refused item returns no partial text, so a caller cannot mistake its first 255
        // characters for a whole item.
        EXPECT_TRUE(read->text.empty()) << c.name;
      }
    }
  }
  LineSource flood(std::string(1000000, 'X'));
  EXPECT_EQ(scanItem(flood, false).kind, ItemRead::Kind::TooLong);
  // 255 characters fit and the 256th is read and refused, so exactly 256 of the million are
  // consumed.
  EXPECT_EQ(flood.consumed(), kMaxItemLength + 1);
}

TEST(DeviceReplyItems, FollowTheLineRule) {
  // The line feed of a CR LF stays for the next item here. In "X\r\n  Y\r" it ends the skipping of
  // blanks and is dropped, so the two blanks after it belong to the item; after a bare CR they are
  // skipped. "\x1a" stands apart from "ABC" because a hex escape takes in every hex digit that
  // follows.
  const std::vector<Case> cases = {
      {"status then second item", "R=50255000.000000Hz F=32F0B146SN000001\r\nD=1\r\n",
       {"R=50255000.000000Hz F=32F0B146SN000001", "D=1"}},
      {"a comma splits a reply", "AB,CD\r", {"AB", "CD"}},
      {"after CR LF leading blanks stay", "X\r\n  Y\r", {"X", "  Y"}},
      {"after a bare CR leading blanks go", "X\r  Y\r", {"X", "Y"}},
      {"line feeds dropped anywhere", "A\nB\r", {"AB"}},
      {"other control characters stay", "A\x01" "B\r", {"A\x01" "B"}},
      {"code 26 first fails", "\x1a" "ABC\r", {"<26>"}},
      {"code 26 after a line feed still comes first", "\n\x1a", {"<26>"}},
      {"a silent line times out", "AB", {"<timeout>"}},
      {"quoted reply", "\"A,B\"\r\nC\r", {"A,B", "C"}},
      {"NUL starts an item", "\0R=1\r\0"s "\r"s, {"\0R=1"s, "\0"s}},
      {"NUL after the blanks in front", "  \0X\r"s, {"\0X"s}},
      {"NUL inside a quoted item", "\"A\0B\"\r\"\0\"\r"s, {"A\0B"s, "\0"s}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lineItems(c.bytes, c.items.size()), c.items) << c.name;
  }
}

}  // namespace
}  // namespace devicelink
