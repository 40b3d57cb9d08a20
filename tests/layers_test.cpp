// The layers hold: every production file's includes point at its own folder
// or at a folder below it (ARCHITECTURE.md, "Layers"), and no file above
// platform/ knows the system's error numbers. The files are found by
// walking the source tree, so a new file or subfolder is covered as it comes;
// a subfolder (platform/posix/) belongs to its top folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders that hold the programs' code and what each may include
// besides itself.
const std::map<std::string, std::set<std::string>>& layers() {
  static const std::map<std::string, std::set<std::string>> table = {
      {"app", {"link", "numentry", "platform"}},
      {"link", {"numentry", "platform"}},
      {"numentry", {}},
      {"platform", {}},
      {"sim", {}},
  };
  return table;
}

// The other folders of the tree: an include of one of them from a layer
// runs across.
const std::set<std::string> kOtherFolders = {"tests", "bench", "fuzz", "docs", "cmake", "scripts", "man"};

// Tests, fakes and test support are built into test programs only, never
// into a program; they may reach wherever their tests need.
bool isProduction(const fs::path& file) {
  const std::string name = file.filename().string();
  const std::string ext = file.extension().string();
  if (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".cc") return false;
  return !name.ends_with("_test.cpp") && !name.starts_with("fake_") && !name.starts_with("test_") &&
         name.find("test_support") == std::string::npos;
}

struct Include {
  std::string file;  // relative to the tree
  int line = 0;
  std::string target;
};

const std::regex kInclude(R"(^\s*#\s*include\s*["<]([^">]+)[">])");

std::vector<Include> includesOf(const fs::path& root, const fs::path& file) {
  std::vector<Include> found;
  std::ifstream in(file);
  EXPECT_TRUE(in) << "cannot read " << file;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::smatch match;
    if (std::regex_search(line, match, kInclude)) {
      found.push_back({fs::relative(file, root).generic_string(), number, match[1].str()});
    }
  }
  return found;
}

/// The includes of the tree's production files that run upward or across;
/// `files` counts the files read, by layer.
std::vector<std::string> layerViolations(const fs::path& root, std::map<std::string, int>& files) {
  std::vector<std::string> violations;
  for (const auto& [layer, allowed] : layers()) {
    const fs::path folder = root / layer;
    if (!fs::is_directory(folder)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file() || !isProduction(entry.path())) continue;
      ++files[layer];
      for (const Include& include : includesOf(root, entry.path())) {
        const std::size_t slash = include.target.find('/');
        const std::string top = slash == std::string::npos ? "" : include.target.substr(0, slash);
        const bool project = layers().contains(top) || kOtherFolders.contains(top);
        if (!project || top == layer || allowed.contains(top)) continue;
        violations.push_back(include.file + ":" + std::to_string(include.line) + ": " + layer +
                             " includes \"" + include.target + "\"");
      }
    }
  }
  return violations;
}

// The layers above platform/: they know a failure by the platform's own
// kinds (OpenFailure) and its text, never by the system's error numbers,
// which are POSIX's and not Windows'.
const std::set<std::string> kAbovePlatform = {"app", "link", "numentry"};

// errno and every name the C library gives an error number (EACCES,
// ENOENT, ...), from the library itself. An alias (EWOULDBLOCK) is missed,
// but is only ever compared with errno, which is not.
const std::set<std::string>& errnoNames() {
  static const std::set<std::string> names = [] {
    std::set<std::string> found = {"errno"};
    for (int number = 0; number < 4096; ++number) {
      if (const char* name = ::strerrorname_np(number)) found.insert(name);
    }
    return found;
  }();
  return names;
}

/// Every use of the system's error numbers in the production files of the
/// layers above platform/: an include of their header, errno or an error
/// name, or a std::errc value by name (the same numbers in C++ dress).
std::vector<std::string> errnoUses(const fs::path& root) {
  static const std::regex kWord(R"((errc::)?([A-Za-z_][A-Za-z0-9_]*))");
  static const std::set<std::string> kHeaders = {"cerrno", "errno.h", "sys/errno.h"};
  std::vector<std::string> uses;
  for (const std::string& layer : kAbovePlatform) {
    const fs::path folder = root / layer;
    if (!fs::is_directory(folder)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file() || !isProduction(entry.path())) continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      for (const Include& include : includesOf(root, entry.path())) {
        if (kHeaders.contains(include.target)) {
          uses.push_back(file + ":" + std::to_string(include.line) + ": includes <" + include.target + ">");
        }
      }
      std::ifstream in(entry.path());
      int number = 0;
      for (std::string line; std::getline(in, line);) {
        ++number;
        if (std::regex_search(line, kInclude)) continue;  // seen above
        for (std::sregex_iterator word(line.begin(), line.end(), kWord), end; word != end; ++word) {
          const std::smatch& match = *word;
          if (match[1].matched || errnoNames().contains(match[2].str())) {
            uses.push_back(file + ":" + std::to_string(number) + ": " + match.str());
          }
        }
      }
    }
  }
  return uses;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

TEST(Layers, NoProductionFileIncludesUpwardOrAcross) {
  std::map<std::string, int> files;
  const std::vector<std::string> violations = layerViolations(FE5680A_SOURCE_DIR, files);
  EXPECT_TRUE(violations.empty()) << "includes against the layer table:\n" << joined(violations);
  for (const auto& [layer, allowed] : layers()) {
    EXPECT_GT(files[layer], 1) << "no files found in " << layer << "/ of " << FE5680A_SOURCE_DIR;
  }
}

TEST(Layers, NoErrorNumberOfTheSystemAboveThePlatform) {
  const std::vector<std::string> uses = errnoUses(FE5680A_SOURCE_DIR);
  EXPECT_TRUE(uses.empty()) << "the system's error numbers above platform/ (a kind of the platform's "
                               "instead, e.g. platform::OpenFailure):\n"
                            << joined(uses);
  EXPECT_TRUE(errnoNames().contains("EACCES") && errnoNames().contains("ENOENT"))
      << "the C library named no error numbers";
}

// The checker on a small tree of its own: it must see each kind of fault,
// in subfolders too, and leave tests and fakes alone.
class LayersOfATree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "layers-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& file, const std::string& text) {
    fs::create_directories((root_ / file).parent_path());
    std::ofstream(root_ / file) << text;
  }

  std::vector<std::string> violations() {
    std::map<std::string, int> files;
    return layerViolations(root_, files);
  }

  fs::path root_;
};

TEST_F(LayersOfATree, FindsEveryIncludeThatRunsUpwardOrAcross) {
  write("app/a.cpp", "#include \"link/l.h\"\n#include \"platform/p.h\"\n#include <string>\n");
  write("link/l.h", "#pragma once\n  #  include \"app/a.h\"\n#include \"numentry/n.h\"\n");
  write("numentry/n.cpp", "#include \"numentry/n.h\"\n// #include \"link/l.h\" in a comment\n"
                          "#include <link/l.h>\n");
  write("platform/posix/t.cpp", "#include \"platform/console.h\"\n#include \"numentry/n.h\"\n");
  write("platform/windows/deeper/w.h", "#include \"platform/posix/t.h\"\n#include \"app/a.h\"\n");
  write("sim/s.cpp", "#include \"sim/d.h\"\n#include \"platform/p.h\"\n");
  write("app/b.h", "#include \"tests/harness.h\"\n#include \"version.h\"\n");
  // Not production: free to include what their tests need.
  write("link/l_test.cpp", "#include \"app/a.h\"\n");
  write("link/fake_port.h", "#include \"app/a.h\"\n");
  write("numentry/entry_test_support.h", "#include \"link/l.h\"\n");
  write("platform/test_pty.h", "#include \"app/a.h\"\n");
  write("app/notes.txt", "#include \"sim/d.h\"\n");

  std::vector<std::string> found = violations();
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{
                       "app/b.h:1: app includes \"tests/harness.h\"",
                       "link/l.h:2: link includes \"app/a.h\"",
                       "numentry/n.cpp:3: numentry includes \"link/l.h\"",
                       "platform/posix/t.cpp:2: platform includes \"numentry/n.h\"",
                       "platform/windows/deeper/w.h:2: platform includes \"app/a.h\"",
                       "sim/s.cpp:2: sim includes \"platform/p.h\"",
                   }));
}

// The error-number check on a tree of its own: each way a system's error
// number can be named, in subfolders too; the platform, the simulator,
// tests and fakes are free to.
TEST_F(LayersOfATree, FindsTheSystemsErrorNumbersAboveThePlatform) {
  write("link/deep/l.cpp", "#include <cerrno>\nif (opened.error == EACCES) {}\n");
  write("app/a.cpp", "#include <errno.h>\nint saved = errno;  // errnoText, EEPROM and EOF are no names\n");
  write("numentry/n.cpp", "if (r.ec == std::errc::result_out_of_range) {}\nif (r.ec != std::errc()) {}\n");
  write("app/b.h", "#include <sys/errno.h>\n");
  write("platform/posix/p.cpp", "#include <cerrno>\nif (errno == EINTR) {}\n");
  write("sim/s.cpp", "#include <cerrno>\nif (errno == ENOENT) {}\n");
  write("link/l_test.cpp", "#include <cerrno>\nerrno = EAGAIN;\n");
  write("link/fake_port.h", "int error = ENOENT;\n");

  std::vector<std::string> found = errnoUses(root_);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{
                       "app/a.cpp:1: includes <errno.h>",
                       "app/a.cpp:2: errno",
                       "app/b.h:1: includes <sys/errno.h>",
                       "link/deep/l.cpp:1: includes <cerrno>",
                       "link/deep/l.cpp:2: EACCES",
                       "numentry/n.cpp:1: errc::result_out_of_range",
                   }));
}

}  // namespace
