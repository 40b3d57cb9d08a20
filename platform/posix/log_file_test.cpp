/*
 * Opens logs in a scratch directory and reads them back to see what writeLine left there. The
 * cases go from plain files, appended to or created, through paths that cannot be opened, to a
 * FIFO and a device that takes no data. A refused open gives no file, and a reason that starts
 * with the path.
 */
#include "platform/log_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's files.
    dir_ = std::filesystem::temp_directory_path() / ("fe5680a-log-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  static std::string content(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::filesystem::path dir_;
};

TEST_F(LogFile, AppendsLinesAndKeepsWhatWasThere) {
  const std::string file = path("session.log");
  {
    // The temporary stream closes at the end of this statement, so its text is in the file before
    // the log opens.
    std::ofstream(file) << "earlier run\n";
  }
  LogFileResult opened = openLogFile(file);
  ASSERT_TRUE(opened.file) << opened.reason;
  EXPECT_TRUE(opened.file->writeLine("first"));
  // Each line is in the file as soon as writeLine returns.
  EXPECT_EQ(content(file), "earlier run\nfirst\n");
  EXPECT_TRUE(opened.file->writeLine(""));
  EXPECT_TRUE(opened.file->writeLine("third"));
  EXPECT_EQ(content(file), "earlier run\nfirst\n\nthird\n");

  // A second writer appends behind the first, not over it.
  LogFileResult second = openLogFile(file);
  ASSERT_TRUE(second.file);
  EXPECT_TRUE(second.file->writeLine("other"));
  EXPECT_TRUE(opened.file->writeLine("fourth"));
  EXPECT_EQ(content(file), "earlier run\nfirst\n\nthird\nother\nfourth\n");
}

TEST_F(LogFile, CreatesAMissingFile) {
  const std::string file = path("new.log");
  LogFileResult opened = openLogFile(file);
  ASSERT_TRUE(opened.file) << opened.reason;
  EXPECT_TRUE(opened.file->writeLine("x"));
  EXPECT_EQ(content(file), "x\n");
}

TEST_F(LogFile, RefusalNamesThePathAndTheCause) {
  struct Case {
    std::string file;
    const char* cause;
  };
  std::filesystem::create_directories(dir_ / "a-directory");
  // Creating the log makes the file itself but no directory above it, and a directory cannot be
  // opened for writing.
  const Case cases[] = {
      {path("missing-dir/x.log"), "No such file or directory"},
      {path("a-directory"), "Is a directory"},
  };
  for (const Case& c : cases) {
    LogFileResult opened = openLogFile(c.file);
    EXPECT_FALSE(opened.file) << c.file;
    EXPECT_EQ(opened.reason, c.file + ": " + c.cause);
  }
}

// A FIFO without a reader is named as such; with one it takes the lines.
TEST_F(LogFile, AFifoNeedsAReader) {
  const std::string fifo = path("log.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(openLogFile(fifo).reason, fifo + ": a FIFO that no program reads");
  // O_NONBLOCK lets the read end open before there is a writer; without it this single thread
  // would wait here for ever.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  LogFileResult opened = openLogFile(fifo);
  ASSERT_TRUE(opened.file) << opened.reason;
  EXPECT_TRUE(opened.file->writeLine("x"));
  char got[4] = {};
  // The letter and its line end make 2 bytes, already in the FIFO when writeLine returns.
  EXPECT_EQ(::read(reader, got, sizeof got), 2);
  EXPECT_EQ(std::string(got, 2), "x\n");
  ::close(reader);
}

TEST_F(LogFile, AFullDeviceFailsTheWrite) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The device opens normally and fails each write with ENOSPC, so the error first shows in
  // writeLine.
  LogFileResult opened = openLogFile("/dev/full");
  ASSERT_TRUE(opened.file) << opened.reason;
  EXPECT_FALSE(opened.file->writeLine("lost"));
}

}  // namespace
}  // namespace platform
