// The README shows the start-up screen as the program really draws it. This
// test keeps that block true; with FE5680A_UPDATE_README=1 it writes the
// block instead of comparing.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/harness.h"

namespace e2e {
namespace {

constexpr std::string_view kBegin = "<!-- start-up screen: begin -->";
constexpr std::string_view kEnd = "<!-- start-up screen: end -->";
constexpr std::string_view kFence = "```";

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

/// The screen as the README shows it: rows trimmed at the right, no empty
/// rows at the bottom, and the documentation directory the package's one, so
/// that a build for /usr/local shows the same README as one for /usr.
std::vector<std::string> screenBlock(const Screen& screen) {
  constexpr std::string_view kBuilt = FE5680A_DOCDIR;
  constexpr std::string_view kPackaged = "/usr/share/doc/fe5680a";
  std::vector<std::string> rows = screen.rows();
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  for (std::string& row : rows) {
    for (size_t at = row.find(kBuilt); at != std::string::npos; at = row.find(kBuilt, at + kPackaged.size())) {
      row.replace(at, kBuilt.size(), kPackaged);
    }
  }
  return rows;
}

class ReadmeScreen : public EndToEnd {};

// As the package shows it: an installed copy of the program, which names the
// installed documents (run from the build tree it names the source tree's).
TEST_F(ReadmeScreen, ShowsTheRealStartUpScreen) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  ProgramOptions installed;
  installed.path = installedCopy(dir_);
  ASSERT_FALSE(installed.path.empty());
  Program& run = startProgram(installed);
  ASSERT_TRUE(run.waitForStatusLines(2));
  const std::vector<std::string> screen = screenBlock(run.screen());

  const std::string path = FE5680A_README;
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << path;
  std::ostringstream content;
  content << in.rdbuf();
  const std::vector<std::string> readme = linesOf(content.str());

  const auto begin = std::find(readme.begin(), readme.end(), kBegin);
  const auto end = std::find(begin, readme.end(), kEnd);
  ASSERT_TRUE(begin != readme.end() && end != readme.end())
      << path << " needs the lines \"" << kBegin << "\" and \"" << kEnd
      << "\", in that order, around the start-up screen block";

  if (const char* update = std::getenv("FE5680A_UPDATE_README"); update && std::string(update) == "1") {
    std::vector<std::string> lines(readme.begin(), begin + 1);
    lines.emplace_back(kFence);
    lines.insert(lines.end(), screen.begin(), screen.end());
    lines.emplace_back(kFence);
    lines.insert(lines.end(), end, readme.end());
    // Written aside and renamed, so a failed write leaves the README whole.
    const std::string written = path + ".new";
    {
      std::ofstream out(written, std::ios::binary | std::ios::trunc);
      out << joined(lines);
      ASSERT_TRUE(out.flush()) << "cannot write " << written;
    }
    ASSERT_EQ(std::rename(written.c_str(), path.c_str()), 0) << "cannot replace " << path;
    return;
  }

  const std::vector<std::string> block(begin + 1, end);
  ASSERT_TRUE(block.size() >= 2 && block.front() == kFence && block.back() == kFence)
      << "the start-up screen in " << path << " must stand in a ``` fence between the markers";
  const std::vector<std::string> shown(block.begin() + 1, block.end() - 1);
  EXPECT_EQ(joined(shown), joined(screen))
      << "the start-up screen in " << path << " is not the real one; to rewrite it run:\n"
      << "  FE5680A_UPDATE_README=1 e2e_tests --gtest_filter=ReadmeScreen.*";
}

}  // namespace
}  // namespace e2e
