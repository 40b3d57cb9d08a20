// Start-up: the title screen, the first exchange with the device, and the
// configuration file forms that must all start normally.

#include <algorithm>
#include <filesystem>

#include "app/documents.h"
#include "tests/harness.h"

namespace e2e {
namespace {

class Startup : public EndToEnd {};

/// 25 rows of '#': whatever the program does not clear stays visible.
std::string filledScreen() {
  std::string fill;
  for (int r = 1; r <= Screen::kRows; ++r) {
    fill += std::string(Screen::kColumns - 1, '#');
    if (r < Screen::kRows) fill += "\r\n";
  }
  return fill;
}

TEST_F(Startup, ClearsTheScreenAndWritesTitleAndHelpInYellow) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  ProgramOptions options;
  options.initial_screen = filledScreen();
  Program& run = startProgram(options);
  ASSERT_TRUE(run.waitUntil([&] { return bool(lastHelpLineAt(run.screen(), 17)); }, 5s,
                            "the last help line on row 17"));

  const Screen& screen = run.screen();
  EXPECT_TRUE(titleBlockAt(screen, 1));
  EXPECT_TRUE(helpBlockAt(screen, 9, ""));
  EXPECT_FALSE(screen.contains("#")) << screen.dump();

  std::string wrongColour;
  for (int r = 1; r <= 17; ++r) {
    const std::string text = screen.rowFull(r);
    for (int c = 1; c <= Screen::kColumns; ++c) {
      if (text[static_cast<size_t>(c - 1)] != ' ' && screen.colourAt(r, c) != 14) {
        wrongColour += " (" + std::to_string(r) + "," + std::to_string(c) + ")=" +
                       std::to_string(screen.colourAt(r, c));
      }
    }
  }
  EXPECT_EQ(wrongColour, "") << "cells not in colour 14\n" << screen.dump();

  run.type("Q");
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0));
}

// Title line 5 and help lines 2 and 3 point at the documents, help line 4 at
// the maintainer's mail address. The program of the build tree, run there or
// through a link, names the source tree's documents, which exist without an
// install; a copy of it, as an install makes, names the documents where this
// build installs them; a copy beside a marker of the build names what the
// marker names, and beside one that names no absolute directory, the
// installed ones. A directory as long as /usr/local's fits; a longer one may
// give the manual page instead.
TEST_F(Startup, TitleScreenNamesTheDocumentsWhereTheProgramRunsFrom) {
  struct Case {
    std::string name;
    std::string program;  // empty: the build tree's own
    std::string docDir;
  };
  TempDir links;
  links.symlink("fe5680a", programPath());
  const std::string marked = installedCopy(links, "marked/fe5680a");
  links.write(std::string("marked/") + app::kSourceTreeMarker, "/opt/lab/docs\nsecond line\n");
  const std::string relative = installedCopy(links, "relative/fe5680a");
  links.write(std::string("relative/") + app::kSourceTreeMarker, "docs\n");
  const std::vector<Case> cases = {
      {"the build tree's program", "", FE5680A_SOURCE_DOCDIR},
      {"a link to it", links.file("fe5680a"), FE5680A_SOURCE_DOCDIR},
      {"an installed copy", installedCopy(links), FE5680A_DOCDIR},
      {"a copy beside a marker", marked, "/opt/lab/docs"},
      {"a copy beside a marker of a relative path", relative, FE5680A_DOCDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("FE5680A.CFG", kDefaultConfig);
    Simulator sim(dir);
    ASSERT_TRUE(sim.start());
    ProgramOptions options;
    if (!c.program.empty()) options.path = c.program;
    Program run(dir, options);
    ASSERT_TRUE(run.waitUntil([&] { return bool(lastHelpLineAt(run.screen(), 17)); }, 5s,
                              "the last help line on row 17"));
    const bool fits = c.docDir.size() <= std::string_view("/usr/local/share/doc/fe5680a").size();
    struct Address {
      int row;
      std::string file;
    };
    for (const Address& a : {Address{5, "reference.md"}, Address{10, "README.md"}, Address{11, ""}}) {
      const std::string text = run.screen().row(a.row);
      const std::string address = "<file://" + c.docDir + "/" + a.file + ">";
      if (fits || text.find(address) != std::string::npos) {
        EXPECT_TRUE(text.ends_with(" " + address)) << "row " << a.row << ": " << run.dump();
      } else {
        EXPECT_TRUE(text.ends_with(" <man:fe5680a(1)>")) << "row " << a.row << ": " << run.dump();
      }
      if (c.docDir == FE5680A_SOURCE_DOCDIR) {
        EXPECT_TRUE(std::filesystem::exists(c.docDir + "/" + a.file)) << c.docDir << "/" << a.file;
      }
    }
    EXPECT_TRUE(run.screen().row(12).ends_with(" <" FE5680A_MAINTAINER_EMAIL ">")) << run.dump();
    run.type("Q");
    EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0));
  }
}

TEST_F(Startup, FirstCommandToTheDeviceIsTheStatusQuery) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  Program& run = startProgram();
  ASSERT_TRUE(run.waitUntil([&] { return !simLog().empty(); }, 5s, "a command at the simulator"));
  EXPECT_EQ(simLog().front(), "S");
  run.type("Q");
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0));
}

// --keep-frequency: one status query and no frequency command at start-up;
// item 2 is not read at all, so a file without it, or with a word there,
// starts as well. The keys work as ever.
TEST_F(Startup, KeepFrequencySendsNoStartUpFrequency) {
  for (const std::string config : {"COM1\r\n", "COM1\r\nkeep\r\n", "COM1\r\n8388608\r\n"}) {
    SCOPED_TRACE(visible(config));
    TempDir dir;
    dir.write("FE5680A.CFG", config);
    Simulator sim(dir);
    ASSERT_TRUE(sim.start());
    ProgramOptions options;
    options.arguments = {"--keep-frequency"};
    Program run(dir, options);
    run.addDiagnostics([&] { return sim.messages(); });
    ASSERT_TRUE(run.waitForStatusLines(1));
    ASSERT_TRUE(run.waitForIdle());
    EXPECT_EQ(run.statusLinesWritten(), 1u);
    EXPECT_TRUE(statusLineAt(run.screen(), 18)) << run.dump();
    EXPECT_TRUE(run.screen().contains("10000000.004566 Hz 32F0B146 hex")) << run.dump();
    run.type("SQ");
    ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.dump();
    EXPECT_EQ(run.statusLinesWritten(), 2u);
    EXPECT_EQ(sim.log(), (std::vector<std::string>{"S", "S"}));
  }
}

struct ConfigCase {
  const char* name;
  std::string config;
  std::string port = "COM1";  ///< where the simulator is linked
  friend void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.name; }
};

class ConfigForms : public EndToEnd, public ::testing::WithParamInterface<ConfigCase> {};

// Each form reaches the key loop on the port it names, and "Q" ends the run.
TEST_P(ConfigForms, StartNormally) {
  writeConfig(GetParam().config);
  ASSERT_TRUE(startSimulator({}, GetParam().port));
  Program& run = startProgram();
  run.type("Q");
  ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.dump();
  EXPECT_FALSE(run.screen().findRowStartingWith("Error")) << run.dump();
  EXPECT_EQ(run.row(run.cursor().row - 1), "Q") << run.dump();
  EXPECT_TRUE(handedBackCleanly(run));
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, ConfigForms,
    ::testing::Values(ConfigCase{"TwoLines", "COM1\r\n10000000\r\n"},
                      ConfigCase{"OneLineWithComma", "COM1,10000000"},
                      ConfigCase{"LeadingBlanks", "   COM1\n  10000000\n"},
                      ConfigCase{"LowerCasePort", "com1\r\n10000000\r\n"},
                      ConfigCase{"NoFinalLineEnd", "COM1\r\n10000000"},
                      ConfigCase{"LineFeedsOnly", "COM1\n10000000\n"},
                      ConfigCase{"BlanksAfterPortName", "COM1   \r\n10000000\r\n"},
                      ConfigCase{"PortItemWithAColon", "COM1:\r\n10000000\r\n"},
                      ConfigCase{"PortItemWithAColonAndBlanks", "COM1:  \r\n10000000\r\n"},
                      ConfigCase{"SecondPortInLowerCase", "com2\r\n10000000\r\n", "COM2"},
                      ConfigCase{"FourthPort", "COM4\r\n10000000\r\n", "COM4"},
                      // Only COM12 is there: read as COM1, the run would fail.
                      ConfigCase{"TwoDigitPort", "COM12\r\n10000000\r\n", "COM12"},
                      ConfigCase{"LastPort", "com256:\r\n10000000\r\n", "COM256"}),
    CaseName());

}  // namespace
}  // namespace e2e
