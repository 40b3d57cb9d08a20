/*
 * Writes files to the temporary directory, reads them back through openTextFile and checks that
 * the bytes arrive unchanged and that the end is lasting. It also pins how a missing file and an
 * unreadable one, a directory, show themselves.
 */
#include "platform/text_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace platform {
namespace {

// The process id keeps test processes that run at the same time off each other's files.
std::string tempPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string("fe5680a-") + std::to_string(::getpid()) + "-" + name))
      .string();
}

std::string readAll(CharSource& source) {
  std::string text;
  // c is an int so that byte 255 stays apart from -1; any negative value ends the loop.
  for (int c; (c = source.next()) >= 0;) text.push_back(static_cast<char>(c));
  return text;
}

TEST(TextFile, ReadsEveryByteAcrossBufferRefillsThenEnds) {
  struct Case {
    const char* name;
    std::string content;
  };
  std::string large;
  // Takes three reads of the 4096-byte buffer, the last for 1808 bytes, and includes 0 and 255.
  for (int i = 0; i < 10000; ++i) large.push_back(static_cast<char>(i % 256));
  const Case table[] = {
      {"empty", ""},
      {"configuration", "COM1\r\n10000000"},
      {"all byte values over several buffers", large},
  };
  for (const Case& c : table) {
    const std::string path = tempPath("text");
    std::ofstream(path, std::ios::binary) << c.content;
    TextFileResult r = openTextFile(path);
    ASSERT_NE(r.file, nullptr) << r.reason;
    EXPECT_EQ(readAll(*r.file), c.content) << c.name;
    EXPECT_EQ(r.file->next(), -1) << c.name << ": the end stays the end";
    std::remove(path.c_str());
  }
}

TEST(TextFile, MissingFileGivesPathAndCause) {
  const std::string path = tempPath("missing.cfg");
  const TextFileResult r = openTextFile(path);
  EXPECT_EQ(r.file, nullptr);
  EXPECT_EQ(r.reason, path + ": No such file or directory");
}

TEST(TextFile, ReadErrorCountsAsTheEnd) {
  TextFileResult r = openTextFile(std::filesystem::temp_directory_path().string());
  ASSERT_NE(r.file, nullptr) << r.reason;  // a directory opens, but cannot be read
  EXPECT_EQ(r.file->next(), -1);
  EXPECT_EQ(r.file->next(), -1);
}

}  // namespace
}  // namespace platform
