// The title screen's addresses and credit line: built for the build's
// documentation directory and maintainer, always within 79 columns.

#include "app/screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

const BuildInfo kBuild{"2008/02/16", "C4"};

Credits creditsFor(std::string docDir) {
  return Credits{std::move(docDir), "fe5680a developers", "maintainers@fe5680a.org"};
}

struct AddressCase {
  const char* name;
  std::string docDir;
  std::string referenceLine;   // title line 5
  std::string operatorsLine;   // help line 2
  std::string developersLine;  // help line 3
};

class DocumentAddresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(DocumentAddresses, NameTheDocumentationDirectory) {
  const AddressCase& c = GetParam();
  const std::vector<std::string> title = titleLines(kBuild, creditsFor(c.docDir));
  const std::vector<std::string> help = helpLines(creditsFor(c.docDir));
  ASSERT_EQ(title.size(), 8u);
  ASSERT_EQ(help.size(), 9u);
  EXPECT_EQ(title[4], c.referenceLine);
  EXPECT_EQ(help[1], c.operatorsLine);
  EXPECT_EQ(help[2], c.developersLine);
  for (const std::string& line : title) EXPECT_LE(line.size(), 79u) << line;
  for (const std::string& line : help) EXPECT_LE(line.size(), 79u) << line;
}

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
};

class MaintainerLine : public ::testing::TestWithParam<MaintainerCase> {};

TEST_P(MaintainerLine, NamesTheMaintainerAndTheMailAddress) {
  const MaintainerCase& c = GetParam();
  const std::vector<std::string> help =
      helpLines(Credits{"/usr/share/doc/fe5680a", c.maintainerName, c.mail});
  EXPECT_EQ(help[3], c.line);
  EXPECT_LE(help[3].size(), 79u);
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
      return std::string(param.param.name);
    });

// The fixed lines stay as they are, whatever the addresses.
TEST(TitleScreen, FixedLinesDoNotDependOnTheCredits) {
  const Credits usr = creditsFor("/usr/share/doc/fe5680a");
  const Credits other{"/opt/x", "Someone Else", "else@lab.org"};
  const std::vector<std::string> title = titleLines(kBuild, usr);
  const std::vector<std::string> otherTitle = titleLines(kBuild, other);
  const std::vector<std::string> help = helpLines(usr);
  const std::vector<std::string> otherHelp = helpLines(other);
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 7u}) EXPECT_EQ(title[i], otherTitle[i]) << i;
  for (std::size_t i : {0u, 4u, 5u, 6u, 7u, 8u}) EXPECT_EQ(help[i], otherHelp[i]) << i;
  EXPECT_EQ(title[1], "  version with an internal RS-232 serial control port.  2008/02/16 Revission C4");
}

}  // namespace
}  // namespace app
