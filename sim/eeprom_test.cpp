/*
 * Checks the EEPROM text by itself, then the file handling around it. The text tests round-trip a
 * state and damage a good text in one place at a time. The file tests use a fixture that gives
 * each its own temporary directory, where they save, load and look at what is left on disk,
 * including permissions, leftover files and links.
 */
#include "sim/eeprom.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace sim {
namespace {

namespace fs = std::filesystem;

class EepromFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
    char name[] = "/tmp/sim-eeprom-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    // Only a name: no file exists there until a test writes or saves one.
    path_ = (dir_ / "eeprom").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The temporary stream closes at the end of the statement, so the text is on file before the
  // test loads it.
  void write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

  fs::path dir_;
  std::string path_;
};

TEST(EepromText, RoundTripsEveryByteOfTheSerialField) {
  // The explicit length 8 is needed, as the string starts with a NUL and would otherwise be empty.
  const DeviceState state{12'345'678'901'234, 0xDEADBEEF, std::string("\0,\"\x7f\xff\\ z", 8)};
  std::string why;
  EXPECT_EQ(decodeEeprom(encodeEeprom(state), why), state) << why;
  // A round trip would also pass if both directions changed together; the literal text pins the
  // layout. 53 4E 30 30 30 30 30 31 are the bytes of "SN000001".
  EXPECT_EQ(encodeEeprom(DeviceState{}),
            "fe5680a-sim eeprom 1\nreference 50255000000000\nword 32F0B146\n"
            "serial 534E303030303031\n");
}

TEST(EepromText, RefusesAnythingButItsOwnLayout) {
  const std::string good = encodeEeprom(DeviceState{});
  // Edits the first match in a copy of the good text. `from` must occur in it, or replace throws.
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // 100000000000000 is the limit itself, one more than the largest valid reference. The text
  // ending in G keeps its 16 characters, so it fails on the digit and not on the length.
  const std::string bad[] = {
      "",
      "hello\n",
      replaced("eeprom 1", "eeprom 2"),
      replaced("reference 50255000000000", "reference -1"),
      replaced("reference 50255000000000", "reference 100000000000000"),
      replaced("reference 50255000000000", "reference x"),
      replaced("word 32F0B146", "word 32F0B14"),
      replaced("word", "wrd"),
      replaced("534E303030303031", "534E3030303030"),      // 7 bytes
      replaced("534E303030303031", "534E30303030303132"),  // 9 bytes
      replaced("534E303030303031", "534E30303030303G"),
      good + "extra\n",
      good.substr(0, good.find("serial")),
  };
  for (const std::string& text : bad) {
    std::string why;
    EXPECT_EQ(decodeEeprom(text, why), std::nullopt) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
  std::string why;
  // Drops just the last LF, the one deviation that is accepted.
  EXPECT_TRUE(decodeEeprom(good.substr(0, good.size() - 1), why)) << "no final LF: " << why;
}

TEST_F(EepromFile, SaveThenLoadGivesTheStateBackAndLeavesNoTemporaryFile) {
  const DeviceState state{50'255'055'468'750, 0x2ABB5362, "ABCDEFGH"};
  std::string why;
  ASSERT_TRUE(saveEeprom(path_, state, why)) << why;
  const EepromLoad load = loadEeprom(path_);
  ASSERT_EQ(load.kind, EepromLoad::Kind::Loaded) << load.reason;
  EXPECT_EQ(load.state, state);
  // One entry, the EEPROM file itself; a forgotten temporary file would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  // Mode 0644. The temporary file starts as 0600, and the mode is set with fchmod, which the umask
  // does not affect.
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

TEST_F(EepromFile, SaveReplacesAnOlderCopy) {
  std::string why;
  ASSERT_TRUE(saveEeprom(path_, DeviceState{}, why)) << why;
  // The serial is padded to eight characters because the decoder refuses any other length.
  const DeviceState newer{1, 2, "newer   "};
  ASSERT_TRUE(saveEeprom(path_, newer, why)) << why;
  // No check of the kind is needed: a failed load leaves the default state, which differs from
  // this one.
  EXPECT_EQ(loadEeprom(path_).state, newer);
}

TEST_F(EepromFile, MissingFileIsNotAnError) {
  EXPECT_EQ(loadEeprom(path_).kind, EepromLoad::Kind::Missing);
}

TEST_F(EepromFile, DamagedFileFailsWithItsPath) {
  // The reference 12 is valid, so decoding gets past it and fails on the absent word line.
  write("fe5680a-sim eeprom 1\nreference 12\n");
  const EepromLoad load = loadEeprom(path_);
  EXPECT_EQ(load.kind, EepromLoad::Kind::Failed);
  EXPECT_NE(load.reason.find(path_), std::string::npos) << load.reason;
}

// The failure comes from creating the temporary file, whose name contains the target's directory.
TEST_F(EepromFile, SaveIntoAMissingDirectoryFailsAndSaysWhere) {
  const std::string path = (dir_ / "no-such-dir" / "eeprom").string();
  std::string why;
  EXPECT_FALSE(saveEeprom(path, DeviceState{}, why));
  EXPECT_NE(why.find("no-such-dir"), std::string::npos) << why;
}

// A chain of links, absolute and relative, is followed to its end: that
// file is written, every link stays as it was.
TEST_F(EepromFile, SaveThroughAChainOfLinksWritesTheFileAtItsEnd) {
  // Both directories must exist beforehand, since saving creates files but no directories.
  fs::create_directories(dir_ / "a" / "b");
  fs::create_symlink(dir_ / "a" / "second", path_);      // absolute
  // The chain runs from path_ to a/second to a/b/copy, and the last does not exist before the
  // save.
  fs::create_symlink("b/copy", dir_ / "a" / "second");   // relative to a/
  const DeviceState state{50'255'001'000'000, 0x01234567, "ABCDEFGH"};
  std::string why;
  ASSERT_TRUE(saveEeprom(path_, state, why)) << why;
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_TRUE(fs::is_symlink(dir_ / "a" / "second"));
  EXPECT_EQ(fs::read_symlink(dir_ / "a" / "second"), "b/copy");
  // Opened by its real name, so the check does not depend on the links.
  std::ifstream in(dir_ / "a" / "b" / "copy", std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, encodeEeprom(state));
  EXPECT_EQ(loadEeprom(path_).state, state);
  // The temporary file was made beside the final target and renamed, so only "copy" is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "a" / "b"), fs::directory_iterator{}), 1);
}

}  // namespace
}  // namespace sim
