// The title screen's addresses and credit line: built for the build's
// documentation directory and maintainer, always within 79 columns.

#include "app/screens.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/command_loop.h"

namespace app {
namespace {

// Checks the title and help texts as plain strings, without a console: each test hands its own
// credits to titleLines, helpLines or helpScreen, so the results don't depend on the prefix or
// maintainer this build was configured with. Two parameterised suites compare whole lines,
// indentation included, for documentation directories and maintainers on both sides of the width
// limit. The remaining tests hold the wording that credits must not touch and the column layout of
// the command summary. Lines are found by a piece of their text rather than by index.
const BuildInfo kBuild{"2008/02/16", "C4"};

// The line that holds `text`; empty when none does.
std::string lineWith(const std::vector<std::string>& lines, std::string_view text) {
  // The first match wins and case counts, so the text must be peculiar to one line: "Reference
  // frequency:" passes over the title line that starts with "Reference Frequency". A missing line
  // comes back empty and then fails the caller's comparison.
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return line;
  }
  return {};
}

// The maintainer stays fixed, so the directory alone decides which lines fall back.
Credits creditsFor(std::string docDir) {
  return Credits{std::move(docDir), "fe5680a developers", "maintainers@fe5680a.org"};
}

struct AddressCase {
  const char* name;
  std::string docDir;
  std::string referenceLine;   // title line 5
  std::string operatorsLine;   // help line 2
  std::string developersLine;  // help line 3
  friend void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }
};

// Empty fixture: it only ties the parameter type to the suite name that TEST_P and
// INSTANTIATE_TEST_SUITE_P share.
class DocumentAddresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(DocumentAddresses, NameTheDocumentationDirectory) {
  const AddressCase& c = GetParam();
  const std::vector<std::string> title = titleLines(kBuild, creditsFor(c.docDir));
  const std::vector<std::string> help = helpLines(creditsFor(c.docDir));
  // Eight title lines plus nine help lines; adding one to either list breaks the row count
  // promised for showTitleScreen.
  EXPECT_EQ(title.size() + help.size(), 17u) << "the title screen takes rows 1 to 17";
  EXPECT_EQ(lineWith(title, "Reference frequency:"), c.referenceLine);
  EXPECT_EQ(lineWith(help, "For FE-5680A operators"), c.operatorsLine);
  EXPECT_EQ(lineWith(help, "From the fe5680a developers"), c.developersLine);
  // size() counts bytes, which equal columns here because urlPath turns a non-ASCII byte into
  // three ASCII characters.
  for (const std::string& line : title) EXPECT_LE(line.size(), 79u) << line;
  for (const std::string& line : help) EXPECT_LE(line.size(), 79u) << line;
}

// The fixed parts take 49 columns in the reference and developers lines and 48 in the operators
// line, which leaves 30 and 31 for the encoded directory. "/opt/fe5680a1/share/doc/fe5680a" has 31
// characters, giving 80, 79 and 80, so only the operators line keeps its file address. Rewording a
// line or renaming a document shifts these limits, and that case must then be recalculated.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, DocumentAddresses,
    ::testing::Values(
        AddressCase{"Usr", "/usr/share/doc/fe5680a",
                    "      Reference frequency: <file:///usr/share/doc/fe5680a/reference.md>",
                    "      For FE-5680A operators <file:///usr/share/doc/fe5680a/README.md>",
                    "           From the fe5680a developers <file:///usr/share/doc/fe5680a/>"},
        AddressCase{"UsrLocal", "/usr/local/share/doc/fe5680a",
                    "      Reference frequency: <file:///usr/local/share/doc/fe5680a/reference.md>",
                    "      For FE-5680A operators <file:///usr/local/share/doc/fe5680a/README.md>",
                    "           From the fe5680a developers <file:///usr/local/share/doc/fe5680a/>"},
        // Too long for a file address on every line: the manual page instead.
        AddressCase{"LongPrefix", "/opt/laboratory/frequency-standards/rubidium/share/doc/fe5680a",
                    "      Reference frequency: <man:fe5680a(1)>",
                    "      For FE-5680A operators <man:fe5680a(1)>",
                    "           From the fe5680a developers <man:fe5680a(1)>"},
        // One column too long for two of the lines, which fall back alone.
        AddressCase{"PrefixThatFitsOneLine", "/opt/fe5680a1/share/doc/fe5680a",
                    "      Reference frequency: <man:fe5680a(1)>",
                    "      For FE-5680A operators <file:///opt/fe5680a1/share/doc/fe5680a/README.md>",
                    "           From the fe5680a developers <man:fe5680a(1)>"},
        // A blank or a byte outside ASCII is percent-encoded in the address.
        AddressCase{"BlankAndUtf8InPrefix", "/opt/a b\xC3\xA9/doc",
                    "      Reference frequency: <file:///opt/a%20b%C3%A9/doc/reference.md>",
                    "      For FE-5680A operators <file:///opt/a%20b%C3%A9/doc/README.md>",
                    "           From the fe5680a developers <file:///opt/a%20b%C3%A9/doc/>"},
        // The Windows zip: the documents as text files beside the .exe.
        AddressCase{"BesideTheProgram", "",
                    "      Reference frequency: <reference.txt beside fe5680a.exe>",
                    "      For FE-5680A operators <README.txt beside fe5680a.exe>",
                    "           From the fe5680a developers <the folder of fe5680a.exe>"},
        // A relative directory names no file anyone can open.
        AddressCase{"RelativeDirectory", "share/doc/fe5680a",
                    "      Reference frequency: <man:fe5680a(1)>",
                    "      For FE-5680A operators <man:fe5680a(1)>",
                    "           From the fe5680a developers <man:fe5680a(1)>"}),
    [](const ::testing::TestParamInfo<AddressCase>& param) { return std::string(param.param.name); });

struct MaintainerCase {
  const char* name;
  std::string maintainerName;
  std::string mail;
  std::string line;  // help line 4
  friend void PrintTo(const MaintainerCase& c, std::ostream* out) { *out << c.name; }
};

class MaintainerLine : public ::testing::TestWithParam<MaintainerCase> {};

TEST_P(MaintainerLine, NamesTheMaintainerAndTheMailAddress) {
  const MaintainerCase& c = GetParam();
  const std::vector<std::string> help =
      helpLines(Credits{"/usr/share/doc/fe5680a", c.maintainerName, c.mail});
  // Searched by the bracketed address because it survives each fallback of maintainerLine, while
  // the name and then "Maintained by" can disappear.
  const std::string line = lineWith(help, "<" + c.mail + ">");
  EXPECT_EQ(line, c.line);
  EXPECT_LE(line.size(), 79u);
}

INSTANTIATE_TEST_SUITE_P(
    Maintainers, MaintainerLine,
    ::testing::Values(
        MaintainerCase{"Default", "fe5680a developers", "maintainers@fe5680a.org",
                       "                Maintained by fe5680a developers <maintainers@fe5680a.org>"},
        MaintainerCase{"Packager", "Ann Example", "ann@lab.org",
                       "                Maintained by Ann Example <ann@lab.org>"},
        // 79 columns exactly, name included.
        MaintainerCase{"NameThatJustFits", std::string(37, 'n'), "m@lab.org",
                       std::string(16, ' ') + "Maintained by " + std::string(37, 'n') +
                           " <m@lab.org>"},
        MaintainerCase{"NameTooLong", std::string(38, 'n'), "m@lab.org",
                       "                Maintained by <m@lab.org>"},
        MaintainerCase{"MailTooLongForTheWording", "Ann", std::string(40, 'm') + "@lab.org",
                       std::string(16, ' ') + "<" + std::string(40, 'm') + "@lab.org>"}),
    [](const ::testing::TestParamInfo<MaintainerCase>& param) {
      // GoogleTest accepts only ASCII letters, digits and underscores here, and the names must be
      // unique within the suite.
      return std::string(param.param.name);
    });

// The fixed lines stay as they are, whatever the addresses.
TEST(TitleScreen, FixedLinesDoNotDependOnTheCredits) {
  const Credits usr = creditsFor("/usr/share/doc/fe5680a");
  // Differs from the first credits in directory, name and mail, so text that leaked from any of
  // them into a fixed line would show up as a difference.
  const Credits other{"/opt/x", "Someone Else", "else@lab.org"};
  const std::vector<std::string> title = titleLines(kBuild, usr);
  const std::vector<std::string> otherTitle = titleLines(kBuild, other);
  const std::vector<std::string> help = helpLines(usr);
  const std::vector<std::string> otherHelp = helpLines(other);
  // Every line without an address in angle brackets is a fixed one.
  auto fixedLines = [](const std::vector<std::string>& lines) {
    std::vector<std::string> fixed;
    for (const std::string& line : lines) {
      if (line.find('<') == std::string::npos) fixed.push_back(line);
    }
    return fixed;
  };
  // Sizes are compared before filtering, since a line gained or lost together with its bracket
  // would otherwise go unnoticed.
  ASSERT_EQ(title.size(), otherTitle.size());
  ASSERT_EQ(help.size(), otherHelp.size());
  EXPECT_EQ(fixedLines(title), fixedLines(otherTitle));
  EXPECT_EQ(fixedLines(help), fixedLines(otherHelp));
  // Comparing two titles can't reveal a change common to both, so this line is also held
  // literally, with the date and revision code taken from kBuild.
  EXPECT_EQ(lineWith(title, "RS-232"),
            "  version with an internal RS-232 serial control port.  2008/02/16 Revission C4");
}

// The command summary: from column 3 on, two columns further right on each
// line, every line ending in column 79.
TEST(HelpScreen, CommandSummaryIsAStaircase) {
  // helpScreen rather than helpLines, because the starting column is needed and helpLines discards
  // it.
  const std::vector<ScreenLine> help = helpScreen(creditsFor("/usr/share/doc/fe5680a"));
  std::size_t first = 0;
  while (first < help.size() && help[first].column == 0) ++first;
  // Must stop the test here: the next check indexes help[first], which would lie past the end if
  // no line had a column.
  ASSERT_LT(first, help.size()) << "no line moves the cursor";
  EXPECT_NE(help[first].text.find("Quit Program"), std::string::npos) << help[first].text;
  for (std::size_t i = first; i < help.size(); ++i) {
    const std::string& text = help[i].text;
    // Columns count from 1, and a column of 0 means the line begins at the left edge of a new row.
    const std::size_t start = help[i].column > 0 ? static_cast<std::size_t>(help[i].column) : 1;
    // The first summary line starts at column 3 with no blanks, giving 3 + 0; the next starts at
    // column 1 with four blanks, giving 1 + 4 = 5.
    EXPECT_EQ(start + text.find_first_not_of(' '), 3 + 2 * (i - first)) << text;
    EXPECT_EQ(start + text.size() - 1, 79u) << text;
  }
  // The first help line gets one column less, 78, because it may be written behind the echoed "?"
  // that already fills column 1.
  for (std::size_t i = 0; i < first; ++i) EXPECT_LE(help[i].text.size(), 79u - (i == 0 ? 1 : 0));
}

// Each key of the key table stands once in the summary, with a label of its
// own, at least one blank away from its neighbours: a new key gets its help
// entry as a field of its row, and a row without one fails here.
TEST(HelpScreen, EveryKeyRowHasItsPlaceInTheSummary) {
  std::vector<std::pair<int, int>> spans;  // per line: the first and last column taken
  std::vector<int> lines;
  for (const KeyRow& row : keyTable()) {
    SCOPED_TRACE(std::string(row.key));
    EXPECT_FALSE(row.help.label.empty()) << "a key row without a help entry";
    EXPECT_GE(row.help.label.find_first_not_of(' '), 1u) << "a blank between key and label";
    EXPECT_FALSE(row.help.label.ends_with(' '));
    EXPECT_GE(row.help.line, 0);
    EXPECT_LE(row.help.line, 4) << "the summary has five lines";
    EXPECT_GE(row.help.column, 1);
    const int last = row.help.column + static_cast<int>(row.key.size() + row.help.label.size()) - 1;
    EXPECT_LE(last, 79) << "beyond column 79";
    for (std::size_t i = 0; i < spans.size(); ++i) {
      if (lines[i] != row.help.line) continue;
      EXPECT_TRUE(last + 1 < spans[i].first || row.help.column > spans[i].second + 1)
          << "overlaps or touches another entry of line " << row.help.line;
    }
    spans.emplace_back(row.help.column, last);
    lines.push_back(row.help.line);
  }
  const std::vector<std::string> help = helpLines(creditsFor("/usr/share/doc/fe5680a"));
  std::string summary;
  for (std::size_t i = help.size() - 5; i < help.size(); ++i) summary += help[i] + "\n";
  for (const KeyRow& row : keyTable()) {
    const std::string entry = std::string(row.key) + std::string(row.help.label);
    EXPECT_NE(summary.find(entry), std::string::npos) << entry << " not in\n" << summary;
  }
}

}  // namespace
}  // namespace app
