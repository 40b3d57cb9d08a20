/*
 * Drives writeAll, appendedLines and bufferedSource against an in-memory fake, so that partial
 * writes, failures and the end of input come at exact calls. The callbacks the fake hands out hold
 * its address, so it has to outlive the sink or source built on them. Each test compares what
 * reached the fake, and in how many calls, with what the code under test reported.
 */
#include "platform/byte_io.h"

#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

/// A file behind the calls: writes take at most `limit` bytes each and fail
/// from call `failAt` on (counting from 0); reads give the chunks in order,
/// then the end, or fail where a chunk is nullopt.
struct ScriptedFile {
  std::string written;
  std::size_t limit = 4096;
  int failAt = -1;
  int writes = 0;
  int reads = 0;
  int closes = 0;
  std::deque<std::optional<std::string>> chunks;

  WriteSome writer() {
    return [this](std::string_view bytes) -> std::size_t {
      // Failing calls are counted too. With failAt 2, calls 0 and 1 take bytes and call 2 returns
      // 0, the sign of failure; the default -1 matches no call.
      if (writes++ == failAt) return 0;
      const std::size_t n = std::min(bytes.size(), limit);
      written.append(bytes.substr(0, n));
      return n;
    };
  }
  ReadSome reader() {
    return [this](char* buffer, std::size_t size, std::string& cause) -> std::optional<std::size_t> {
      ++reads;
      // 0 bytes means the end of the file, while nullopt with a cause means a failure; the reader
      // must keep the two apart.
      if (chunks.empty()) return 0;
      std::optional<std::string> chunk = chunks.front();
      chunks.pop_front();
      if (!chunk) {
        cause = "Input/output error";
        return std::nullopt;
      }
      EXPECT_LE(chunk->size(), size);
      std::memcpy(buffer, chunk->data(), chunk->size());
      return chunk->size();
    };
  }
  std::function<void()> closer() {
    return [this] { ++closes; };
  }
};

std::string readAll(CharSource& source) {
  std::string text;
  // A negative value ends the loop, so bytes have to arrive as 0 to 255: a 0xff passed on as a
  // signed char would read as -1 and cut the text short.
  for (int c = source.next(); c >= 0; c = source.next()) text += static_cast<char>(c);
  return text;
}

TEST(WriteAll, GoesOnWherePartialWritesStopAndStopsAtAFailure) {
  struct Case {
    std::size_t limit;
    int failAt;
    bool ok;
    const char* written;
  };
  // With limit 3 the ten characters go out as 3, 3, 3 and 1. A failure at call 2 leaves the first
  // six, at call 0 none.
  for (const Case& c : std::vector<Case>{{4096, -1, true, "0123456789"},
                                         {3, -1, true, "0123456789"},
                                         {3, 2, false, "012345"},
                                         {3, 0, false, ""}}) {
    ScriptedFile file;
    file.limit = c.limit;
    file.failAt = c.failAt;
    EXPECT_EQ(writeAll("0123456789", file.writer()), c.ok) << c.limit << " " << c.failAt;
    EXPECT_EQ(file.written, c.written) << c.limit << " " << c.failAt;
    if (!c.ok) {
      EXPECT_EQ(file.writes, c.failAt + 1) << "no write after the failed one";
    }
  }
}

TEST(AppendedLines, EachLineEndsInANewlineAndTheFileClosesOnce) {
  ScriptedFile file;
  file.limit = 4;
  // At 4 bytes a write, "first\n" goes as 4 and 2, "\n" as 1 and "second\n" as 4 and 3, so the
  // failure hits the first write of "third" and none of it is stored.
  file.failAt = 5;
  {
    std::unique_ptr<LineSink> sink = appendedLines(file.writer(), file.closer());
    EXPECT_TRUE(sink->writeLine("first"));   // writes 0 and 1
    EXPECT_TRUE(sink->writeLine(""));        // write 2
    EXPECT_TRUE(sink->writeLine("second"));  // writes 3 and 4
    EXPECT_FALSE(sink->writeLine("third"));  // write 5 fails
    // A failed write does not close the file; that waits for the sink's end at the closing brace.
    EXPECT_EQ(file.closes, 0);
  }
  EXPECT_EQ(file.written, "first\n\nsecond\n");
  EXPECT_EQ(file.closes, 1);
}

TEST(BufferedSource, GivesTheBytesOfEveryReadThenTheEndForGood) {
  ScriptedFile file;
  // The explicit length keeps the zero byte, where a plain C string would stop. The literal is
  // split because "c" is a hex digit and would join the escape.
  file.chunks = {std::string("ab"), std::string("\xff\x00" "c", 3)};
  {
    std::unique_ptr<CharSource> source = bufferedSource("f.cfg", file.reader(), file.closer());
    EXPECT_EQ(readAll(*source), std::string("ab\xff\x00" "c", 5));
    EXPECT_EQ(source->next(), CharSource::kEnd);
    EXPECT_EQ(file.reads, 3) << "the end is not read again";
    EXPECT_EQ(source->error(), "");
  }
  EXPECT_EQ(file.closes, 1);
}

TEST(BufferedSource, AFailedReadStaysAndNamesThePath) {
  ScriptedFile file;
  // The chunk after the failure must stay in the queue: a count of 2 reads shows that the error is
  // remembered, not retried.
  file.chunks = {std::string("x"), std::nullopt, std::string("never")};
  std::unique_ptr<CharSource> source = bufferedSource("dir/f.cfg", file.reader(), file.closer());
  EXPECT_EQ(source->next(), 'x');
  EXPECT_EQ(source->next(), CharSource::kError);
  EXPECT_EQ(source->next(), CharSource::kError);
  EXPECT_EQ(source->error(), "dir/f.cfg: Input/output error");
  EXPECT_EQ(file.reads, 2);
}

}  // namespace
}  // namespace platform
