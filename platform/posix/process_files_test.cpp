/*
 * Checks the stat parser on made-up lines, then reader and parser together on this process's own
 * entry under /proc.
 */
#include "platform/posix/process_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace platform {
namespace {

TEST(ProcessStat, TheNameRunsToTheLastParenthesisAndTheFieldsFollowIt) {
  const std::optional<ProcessStat> stat = parseProcessStat("42 (a) (b c)) S 1 42 42 34816 -1\n");
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->command, "a) (b c)");
  EXPECT_EQ(stat->fields, (std::vector<std::string>{"S", "1", "42", "42", "34816", "-1"}));
  // In turn: empty, no parentheses, the last ')' before the first '(', and no ')' at all.
  for (const char* notAStatLine : {"", "42 S 1", "42 ) S (", "42 (unended S 1"}) {
    EXPECT_FALSE(parseProcessStat(notAStatLine)) << notAStatLine;
  }
}

TEST(ProcessStat, OwnStatFileNamesThisProgramAndItsSession) {
  const std::optional<ProcessStat> stat = parseProcessStat(readSmallFile("/proc/self/stat"));
  ASSERT_TRUE(stat);
  ASSERT_GE(stat->fields.size(), 20u);
  // fields[0] is field 3, so fields[3] is field 6, the session.
  EXPECT_EQ(std::stol(stat->fields[3]), static_cast<long>(::getsid(0)));
  EXPECT_EQ(readSmallFile("/proc/self/no-such-file"), "");
}

}  // namespace
}  // namespace platform
