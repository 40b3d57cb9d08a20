/*
 * Runs openTextFile, standardInput and replaceFile against real files, links, a FIFO, devices and
 * a pipe, and compares bytes and exact error texts. Reading goes through a CharSource: next()
 * gives a byte as a non-negative number, or a negative value at the end or on a failure. Replacing
 * is checked by reading the file back and by looking at what else is left in its directory. Every
 * scratch path comes from tempPath, and the tests remove what they made on their last lines.
 */
#include "platform/text_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace platform {
namespace {

// The PID keeps test programs running at the same time apart. Within one process the same name
// gives the same path again, so each test needs names of its own.
std::string tempPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string("fe5680a-") + std::to_string(::getpid()) + "-" + name))
      .string();
}

// Stops at any negative value, so a failed read looks like a short file here; a caller that cares
// asks next() once more to tell kEnd from kError.
std::string readAll(CharSource& source) {
  std::string text;
  for (int c; (c = source.next()) >= 0;) text.push_back(static_cast<char>(c));
  return text;
}

TEST(TextFile, ReadsEveryByteAcrossBufferRefillsThenEnds) {
  struct Case {
    const char* name;
    std::string content;
  };
  std::string large;
  // 10000 bytes run through all 256 values 39 times and 16 further. Byte 255 must come back as
  // 255: taken as a signed char it would be -1 and end the loop in readAll.
  for (int i = 0; i < 10000; ++i) large.push_back(static_cast<char>(i % 256));
  const Case table[] = {
      {"empty", ""},
      {"configuration", "COM1\r\n10000000"},
      {"all byte values over several buffers", large},
  };
  for (const Case& c : table) {
    const std::string path = tempPath("text");
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is opened for reading.
    std::ofstream(path, std::ios::binary) << c.content;
    TextFileResult r = openTextFile(path);
    ASSERT_NE(r.file, nullptr) << r.reason;
    EXPECT_EQ(readAll(*r.file), c.content) << c.name;
    EXPECT_EQ(r.file->next(), CharSource::kEnd) << c.name << ": the end stays the end";
    std::remove(path.c_str());
  }
}

TEST(TextFile, MissingFileGivesPathAndCause) {
  const std::string path = tempPath("missing.cfg");
  const TextFileResult r = openTextFile(path);
  EXPECT_EQ(r.file, nullptr);
  // The failed stat before the open is passed over; this cause is the errno of the open itself.
  EXPECT_EQ(r.reason, path + ": No such file or directory");
}

// Only a regular file (after following links) is opened: anything else
// could block the open or the reads for ever, or never end.
TEST(TextFile, RefusesAllButARegularFile) {
  const std::string fifo = tempPath("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string toDirectory = tempPath("link-to-directory");
  const std::string directory = std::filesystem::temp_directory_path().string();
  std::filesystem::create_directory_symlink(directory, toDirectory);
  struct Case {
    std::string path;
    const char* kind;
  } cases[] = {
      {directory, "a directory"},
      {toDirectory, "a directory"},
      {fifo, "a FIFO"},
      {"/dev/null", "a character device"},
      {"/dev/zero", "a character device"},
  };
  for (const Case& c : cases) {
    const TextFileResult r = openTextFile(c.path);
    EXPECT_EQ(r.file, nullptr) << c.path;
    // The kind is that of what a link leads to, but the path is the one given.
    EXPECT_EQ(r.reason, c.path + ": not a regular file (" + c.kind + ")");
  }
  std::remove(fifo.c_str());
  std::remove(toDirectory.c_str());
}

TEST(TextFile, OpensARegularFileThroughALink) {
  const std::string path = tempPath("target");
  const std::string link = tempPath("link");
  std::ofstream(path, std::ios::binary) << "COM2\n";
  std::filesystem::create_symlink(path, link);
  TextFileResult r = openTextFile(link);
  ASSERT_NE(r.file, nullptr) << r.reason;
  EXPECT_EQ(readAll(*r.file), "COM2\n");
  std::remove(link.c_str());
  std::remove(path.c_str());
}

// /proc/self/mem is a regular file whose first page cannot be read (EIO).
TEST(TextFile, ReadErrorIsNoEndOfFile) {
  TextFileResult r = openTextFile("/proc/self/mem");
  ASSERT_NE(r.file, nullptr) << r.reason;
  EXPECT_EQ(r.file->error(), "");
  EXPECT_EQ(r.file->next(), CharSource::kError);
  EXPECT_EQ(r.file->error(), "/proc/self/mem: Input/output error");
  EXPECT_EQ(r.file->next(), CharSource::kError) << "the error stays";
}

// A whole file in one step: a new file, or the old one's bytes replaced,
// and nothing left beside it.
TEST(ReplaceFile, WritesTheBytesWholeAndLeavesNothingBeside) {
  const std::filesystem::path dir = tempPath("replace");
  std::filesystem::create_directory(dir);
  const std::string path = (dir / "backup.json").string();
  // The explicit length keeps the bytes after the leading zero. The empty string skips the write
  // loop and must still replace the old content.
  for (const std::string& bytes : {std::string("{\"a\":1}\n"), std::string("\x00\xff shorter", 9), std::string()}) {
    EXPECT_EQ(replaceFile(path, bytes), "");
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
  }
  // The one entry is backup.json: the temporary file made beside it has been renamed into its
  // place.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  // Through a link: the file it leads to, the link kept.
  const std::string link = (dir / "link.json").string();
  std::filesystem::create_symlink(path, link);
  EXPECT_EQ(replaceFile(link, "linked"), "");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // Opened only now, because the rename puts a new file under this name; a stream opened earlier
  // would still read the old one.
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "linked");
  std::filesystem::remove_all(dir);
}

// What is no regular file is never replaced: as root a rename would put a
// file where a device node was.
TEST(ReplaceFile, RefusesAllButARegularFileOrNone) {
  const std::string fifo = tempPath("replace-fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string directory = std::filesystem::temp_directory_path().string();
  // A missing target alone is accepted as a new file, so the refusal comes from making the
  // temporary file, yet it names the path given.
  const std::string missingDirectory = tempPath("no-such-directory") + "/backup.json";
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {directory, directory + ": not a regular file (a directory)"},
      {fifo, fifo + ": not a regular file (a FIFO)"},
      {"/dev/null", "/dev/null: not a regular file (a character device)"},
      {missingDirectory, missingDirectory + ": No such file or directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(replaceFile(c.path, "x"), c.reason);
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  std::remove(fifo.c_str());
}

TEST(StandardInput, ReadsWhatComesToTheEnd) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_EQ(::dup2(pipeEnds[0], STDIN_FILENO), STDIN_FILENO);
  ::close(pipeEnds[0]);
  // The length 22 takes in the literal's own terminator, so the data ends in two zero bytes, which
  // must not pass for the end.
  const std::string bytes = std::string("{\"serial\":\"\\u00e9\"}\n\x00", 22);
  ASSERT_EQ(::write(pipeEnds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(pipeEnds[1]);
  // This source closes nothing when destroyed, so descriptor 0, restored below while it still
  // exists, stays open.
  std::unique_ptr<CharSource> input = standardInput();
  EXPECT_EQ(readAll(*input), bytes);
  EXPECT_EQ(input->next(), CharSource::kEnd);
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
}

}  // namespace
}  // namespace platform
