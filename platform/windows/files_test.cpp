// The configuration file and the session log on Windows.

#include <string>

#include <gtest/gtest.h>

#include "platform/log_file.h"
#include "platform/path_target.h"
#include "platform/text_file.h"
#include "platform/windows/system_text.h"
#include "platform/windows/test_files.h"

namespace platform {
namespace {

using testing::TempDirectory;

std::string readAll(CharSource& source) {
  std::string text;
  for (int c; (c = source.next()) >= 0;) text += static_cast<char>(c);
  return text;
}

TEST(WindowsTextFile, GivesEveryByteAsItIs) {
  TempDirectory dir;
  const std::string bytes = std::string("COM1\r\n10000000\n\x1a\xff", 17) + std::string(5000, 'x');
  dir.write("FE5680A.CFG", bytes);
  TextFileResult opened = openTextFile(dir.file("FE5680A.CFG"));
  ASSERT_TRUE(opened.file) << opened.reason;
  EXPECT_EQ(readAll(*opened.file), bytes);
  EXPECT_EQ(opened.file->next(), CharSource::kEnd);
}

// Files that are not what their names say: refused with the reason, and a
// device is refused before it is opened (opening COM1 raises its lines).
TEST(WindowsTextFile, WhatIsNoFileIsRefusedWithTheReason) {
  TempDirectory dir;
  const std::string missing = dir.file("FE5680A.CFG");
  EXPECT_EQ(openTextFile(missing).reason, missing + ": " + systemMessage(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(openTextFile(dir.path()).reason, dir.path() + ": not a regular file (a directory)");
  for (const std::string device : {"COM1", "nul", "CON", "\\\\.\\COM1", "\\\\.\\pipe\\x"}) {
    TextFileResult opened = openTextFile(device);
    EXPECT_FALSE(opened.file) << device;
    EXPECT_EQ(opened.reason, device + ": not a regular file (a device)");
  }
}

TEST(WindowsLogFile, AppendsEachLineWithItsEnd) {
  TempDirectory dir;
  dir.write("session.log", "earlier\n");
  {
    LogFileResult opened = openLogFile(dir.file("session.log"));
    ASSERT_TRUE(opened.file) << opened.reason;
    EXPECT_TRUE(opened.file->writeLine("> S"));
    EXPECT_TRUE(opened.file->writeLine("< OK"));
  }
  EXPECT_EQ(dir.read("session.log"), "earlier\n> S\n< OK\n");
  // A new file is made.
  LogFileResult fresh = openLogFile(dir.file("new.log"));
  ASSERT_TRUE(fresh.file) << fresh.reason;
  EXPECT_TRUE(fresh.file->writeLine("line"));
  EXPECT_EQ(dir.read("new.log"), "line\n");
}

// The log's lines must never reach a device, the standard's port least.
TEST(WindowsLogFile, ADeviceOrAMissingFolderIsRefused) {
  TempDirectory dir;
  for (const std::string device : {"COM1", "com2.log", "NUL", "CONOUT$", "\\\\.\\COM12"}) {
    LogFileResult opened = openLogFile(device);
    EXPECT_FALSE(opened.file) << device;
    EXPECT_EQ(opened.reason, device + ": a device, not a file (a serial port?)");
  }
  const std::string deep = dir.file("missing\\session.log");
  LogFileResult opened = openLogFile(deep);
  EXPECT_FALSE(opened.file);
  EXPECT_EQ(opened.reason, deep + ": " + systemMessage(ERROR_PATH_NOT_FOUND));
}

// The same file by another spelling of its path is the same file; another
// file, a missing one and a device name are not (and the device is not
// opened).
TEST(WindowsSameFile, ByVolumeAndFileIndex) {
  TempDirectory dir;
  dir.write("FE5680A.CFG", "COM1\r\n10000000\r\n");
  dir.write("other.log", "COM1\r\n10000000\r\n");
  EXPECT_TRUE(isSameFile(dir.file("FE5680A.CFG"), dir.file("FE5680A.CFG")));
  EXPECT_TRUE(isSameFile(dir.file("FE5680A.CFG"), dir.file("fe5680a.cfg")));
  EXPECT_TRUE(isSameFile(dir.file("FE5680A.CFG"), dir.file(".\\FE5680A.CFG")));
  EXPECT_FALSE(isSameFile(dir.file("FE5680A.CFG"), dir.file("other.log")));
  EXPECT_FALSE(isSameFile(dir.file("missing"), dir.file("missing")));
  EXPECT_FALSE(isSameFile("COM1", "COM1"));
  EXPECT_FALSE(isSameFile("NUL", "NUL"));
}

// Folders named outside any one code page: the names are the program's
// UTF-8, and the wide API opens them as they are.
TEST(WindowsFiles, NamesOutsideTheCodePageOpen) {
  TempDirectory dir;
  const std::string folder = "uni-\u0141\u00f3d\u017a-\u65e5\u672c";  // uni-Łódź-日本
  dir.makeDirectory(folder);
  dir.write(folder + "\\FE5680A.CFG", "COM1\r\n10000000\r\n");
  TextFileResult config = openTextFile(dir.file(folder + "\\FE5680A.CFG"));
  ASSERT_TRUE(config.file) << config.reason;
  EXPECT_EQ(readAll(*config.file), "COM1\r\n10000000\r\n");
  {
    LogFileResult log = openLogFile(dir.file(folder + "\\session.log"));
    ASSERT_TRUE(log.file) << log.reason;
    EXPECT_TRUE(log.file->writeLine("> S"));
  }
  EXPECT_EQ(dir.read(folder + "\\session.log"), "> S\n");
  // A backup replaced whole there.
  EXPECT_EQ(replaceFile(dir.file(folder + "\\backup.json"), "{}\n"), "");
  EXPECT_EQ(dir.read(folder + "\\backup.json"), "{}\n");
  // A refusal names the file in the program's own text.
  const std::string missing = dir.file(folder + "\\missing.cfg");
  EXPECT_EQ(openTextFile(missing).reason, missing + ": " + systemMessage(ERROR_FILE_NOT_FOUND));
}

// A whole file in one step, replacing the old one; a device or a folder
// never.
TEST(WindowsReplaceFile, WritesTheBytesWholeOrRefuses) {
  TempDirectory dir;
  const std::string path = dir.file("backup.json");
  for (const std::string& bytes : {std::string("{\"a\":1}\r\n"), std::string("\x00\xff shorter", 9)}) {
    EXPECT_EQ(replaceFile(path, bytes), "");
    EXPECT_EQ(dir.read("backup.json"), bytes);
  }
  for (const std::string device : {"COM1", "nul", "\\\\.\\COM1"}) {
    EXPECT_EQ(replaceFile(device, "x"), device + ": not a regular file (a device)");
  }
  EXPECT_EQ(replaceFile(dir.path(), "x"), dir.path() + ": not a regular file (a directory)");
  const std::string deep = dir.file("missing\\backup.json");
  EXPECT_EQ(replaceFile(deep, "x"), deep + ": " + systemMessage(ERROR_PATH_NOT_FOUND));
}

}  // namespace
}  // namespace platform
