/*
 * Checks the simulator's command-line parser, its help and version texts, and the table of faults.
 * Command lines go through parse(), and the results are compared with whole DeviceState and Faults
 * values or single settings. The fault tests loop over faultRows() instead of naming faults, so a
 * new row is tested as soon as it is added: that it parses, that it changes a Device's replies,
 * and that the help, the guide and the manual name it. The two document tests read their files at
 * run time through section(), reduce the entries to the form of FaultRow::usage(), and compare the
 * sets in both directions.
 */
#include "sim/options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace sim {
namespace {

// Takes a vector so that a test can write its arguments as a braced list. The elements are only
// views: the strings behind them must live until the call returns, as literals and parseFault's
// argument do.
ParsedOptions parse(std::vector<std::string_view> args) { return parseOptions(args); }

TEST(Options, DefaultsNeedOnlyTheLink) {
  const ParsedOptions parsed = parse({"--link", "/tmp/x/COM1"});
  // ASSERT, not EXPECT: the next line dereferences the optional, so the test has to stop here when
  // parsing failed.
  ASSERT_TRUE(parsed.options) << parsed.error;
  const Options& o = *parsed.options;
  EXPECT_EQ(o.linkPath, "/tmp/x/COM1");
  EXPECT_EQ(o.initial, DeviceState{});
  EXPECT_EQ(o.initial.referenceMicroHertz, 50'255'000'000'000);
  EXPECT_TRUE(o.behaviour.serialInStatus);
  EXPECT_EQ(o.behaviour.reportOffset, 0);
  EXPECT_FALSE(o.pace);
  EXPECT_EQ(o.replyDelay.count(), 0);
  EXPECT_FALSE(o.eepromPath || o.logPath);
}

// The values given here differ from the defaults checked above, so an option that was parsed but
// not stored would show up.
TEST(Options, EveryOptionReachesItsSetting) {
  const ParsedOptions parsed =
      parse({"--link", "L", "--reference", "50255055.46875", "--word", "2abb5362", "--serial",
             "ABCDEFGHIJ", "--no-serial", "--eeprom", "E", "--pace", "--log", "G", "--delay-ms",
             "250", "--report-offset", "-3", "--fault", "garbage", "--fault", "silent-after=4",
             "--fault", "hangup-after=0", "--fault", "extra-item"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const Options& o = *parsed.options;
  // The reference is given in hertz and kept in whole microhertz: 50255055.46875 becomes
  // 50'255'055'468'750. The word is accepted in lower-case hex, and of the ten serial characters
  // the first eight are kept.
  EXPECT_EQ(o.initial, (DeviceState{50'255'055'468'750, 0x2ABB5362, "ABCDEFGH"}));
  EXPECT_FALSE(o.behaviour.serialInStatus);
  EXPECT_EQ(o.eepromPath, "E");
  EXPECT_EQ(o.logPath, "G");
  EXPECT_TRUE(o.pace);
  EXPECT_EQ(o.replyDelay.count(), 250);
  EXPECT_EQ(o.behaviour.reportOffset, -3);
  const Faults& f = o.behaviour.faults;
  EXPECT_TRUE(f.garbage && f.extraItem);
  // silent-after=4 must set its count without also setting the silent flag.
  EXPECT_FALSE(f.silent || f.hangupMidReply || f.shortReply || f.lowercaseWord ||
               f.commaInStatus);
  EXPECT_EQ(f.silentAfter, 4u);
  // A count of 0 is a setting of its own, not the same as no count: an empty optional would not
  // compare equal to 0u.
  EXPECT_EQ(f.hangupAfter, 0u);
}

// The faults as --fault takes them, each counted one with N=1.
std::string faultArgument(const FaultRow& row) {
  // usage() will not do here: it ends in the letter N, which is no number to the parser.
  return std::string(row.name) + (row.takesCount() ? "=1" : "");
}

Faults parseFault(const std::string& argument) {
  const ParsedOptions parsed = parse({"--link", "L", "--fault", argument});
  // EXPECT because ASSERT cannot be used in a function that returns a value. After a failure the
  // caller gets Faults{}, which then fails its own comparison too.
  EXPECT_TRUE(parsed.options) << argument << ": " << parsed.error;
  return parsed.options ? parsed.options->behaviour.faults : Faults{};
}

TEST(FaultRows, EachNameSetsAFaultOfItsOwnAndTakesACountOnlyIfItNeedsOne) {
  std::vector<Faults> seen;
  for (const FaultRow& row : faultRows()) {
    const Faults faults = parseFault(faultArgument(row));
    EXPECT_NE(faults, Faults{}) << row.name << " sets nothing";
    for (std::size_t i = 0; i < seen.size(); ++i) {
      // One entry is pushed for each row, so seen[i] belongs to faultRows()[i] and the message can
      // name the earlier fault.
      EXPECT_NE(faults, seen[i]) << row.name << " sets what " << faultRows()[i].name << " sets";
    }
    seen.push_back(faults);
    // The other form is refused.
    const std::string wrong = std::string(row.name) + (row.takesCount() ? "" : "=1");
    EXPECT_FALSE(parse({"--link", "L", "--fault", wrong}).options) << wrong;
  }
}

// A fault that parses but that the device (or the server, through the
// Reply) never acts on would pass every option test: each must change what
// a short session gets back, and differently from every other fault.
TEST(FaultRows, EachFaultChangesTheRepliesInItsOwnWay) {
  // A fault counts as working only if one of these lines provokes it. A new fault that acts on
  // some other command needs a line for it here.
  const std::vector<std::string_view> session = {"S", "F=1234ABCDSN000002", "R=50255001", "E",
                                                 "S", "S"};
  auto replies = [&](const Faults& faults) {
    // A new Device for each run: state changed by the session's commands must not carry over into
    // the replies for the next fault.
    Device device(DeviceState{}, Behaviour{true, 0, faults});
    std::vector<Reply> got;
    for (std::string_view line : session) got.push_back(device.handle(line));
    return got;
  };
  const std::vector<Reply> plain = replies(Faults{});
  std::vector<std::vector<Reply>> seen;
  for (const FaultRow& row : faultRows()) {
    const std::vector<Reply> got = replies(parseFault(faultArgument(row)));
    // The six replies are compared as one vector, so a difference in any one of them is enough.
    EXPECT_NE(got, plain) << row.name << " changes nothing";
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_NE(got, seen[i]) << row.name << " acts as " << faultRows()[i].name;
    }
    seen.push_back(got);
  }
}

TEST(Options, BadCommandLinesAreRefusedWithAReason) {
  // From the fifth entry on, a valid --link comes first, so the refusal must come from what
  // follows it. Some entries sit close to a limit: 32F0B14 is one digit short, 32F0B14X has the
  // length but ends in a non-hex character. hangup-after is given twice with good values, since a
  // count may be set only once.
  const std::vector<std::vector<std::string_view>> bad = {
      {},
      {"--pace"},
      {"--link"},
      {"--link", ""},
      {"--link", "L", "--bogus"},
      {"--link", "L", "extra"},
      {"--link", "L", "--reference", "abc"},
      {"--link", "L", "--reference", "100000000"},
      {"--link", "L", "--reference", "-5"},
      {"--link", "L", "--word", "32F0B14"},
      {"--link", "L", "--word", "32F0B14X"},
      {"--link", "L", "--delay-ms", "-1"},
      {"--link", "L", "--delay-ms", "ten"},
      {"--link", "L", "--delay-ms", "600001"},
      {"--link", "L", "--report-offset", "1.5"},
      {"--link", "L", "--fault", "loud"},
      {"--link", "L", "--fault", "silent=3"},
      {"--link", "L", "--fault", "silent-after"},
      {"--link", "L", "--fault", "silent-after=-1"},
      {"--link", "L", "--fault", "hangup-after=x"},
      {"--link", "L", "--fault", "hangup-after=1", "--fault", "hangup-after=2"},
      {"--link", "L", "--fault", "dribble"},
      {"--link", "L", "--fault", "flood=1"},
      {"--link", "L", "--eeprom"},
      {"--link", "L", "--log", ""},
  };
  for (const auto& args : bad) {
    const ParsedOptions parsed = parse(args);
    std::string joined;
    for (std::string_view a : args) joined += std::string(a) + " ";
    EXPECT_FALSE(parsed.options) << joined;
    // Only the presence of a reason is checked, not its wording, so messages can be reworded
    // freely.
    EXPECT_FALSE(parsed.error.empty()) << joined;
  }
}

TEST(Options, HelpAndVersionNeedNoLinkInEitherForm) {
  for (std::string_view flag : {"--help", "-h", "--version", "-V"}) {
    const ParsedOptions parsed = parse({flag});
    ASSERT_TRUE(parsed.options) << flag << ": " << parsed.error;
    const bool help = flag == "--help" || flag == "-h";
    EXPECT_EQ(parsed.options->help, help) << flag;
    // Checks both flags for each spelling: one that set help and version together would fail.
    EXPECT_EQ(parsed.options->version, !help) << flag;
  }
  EXPECT_TRUE(versionText().starts_with("fe5680a-sim (fe5680a) ")) << versionText();
}

TEST(Options, HelpListsEveryOptionAndFault) {
  const std::string help = helpText();
  for (const char* option : {"--link", "--reference", "--word", "--serial", "--no-serial",
                             "--eeprom", "--pace", "--log", "--delay-ms", "--report-offset",
                             "--fault", "--help", "-h", "--version", "-V"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  // Each fault's usage and its whole text, however the lines were broken,
  // on an 80-column terminal.
  std::string flowing;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80u) << line;
    std::istringstream words(line);
    // Extraction by words drops indentation and line breaks, so an entry wrapped over several
    // lines becomes one run of words with single spaces between them.
    for (std::string word; words >> word;) flowing += word + " ";
  }
  for (const FaultRow& row : faultRows()) {
    // The closing space makes the match end at a word's end. Since the help is rebuilt with single
    // spaces, a row's help text must not contain double spaces or line breaks, or it would never
    // be found.
    const std::string entry = row.usage() + " " + std::string(row.help) + " ";
    EXPECT_NE(flowing.find(entry), std::string::npos) << entry;
  }
}

// The lines of the file at `path` after the line `heading`, up to the next
// line that starts with `next` (or the end).
std::vector<std::string> section(const std::string& path, std::string_view heading,
                                 std::string_view next) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    // The heading must match the whole line, while the end needs only the prefix. With "## " as
    // the prefix, a "### " subheading stays in the section, because its third character is not a
    // space.
    if (line == heading) {
      inside = true;
    } else if (inside && line.starts_with(next)) {
      break;
    } else if (inside) {
      lines.push_back(line);
    }
  }
  // Without this, a renamed heading would look like a document that lacks all the rows. A file
  // that cannot be opened ends up here as well.
  EXPECT_FALSE(lines.empty()) << path << " has no section " << heading;
  return lines;
}

std::set<std::string> rowUsages() {
  std::set<std::string> usages;
  for (const FaultRow& row : faultRows()) usages.insert(row.usage());
  return usages;
}

// The faults a document names against the rows: each row it lacks and each
// name it has that no row is, with the file and its section.
::testing::AssertionResult namesExactlyTheRows(const std::set<std::string>& named,
                                               const std::string& where) {
  // Both lists are filled before the result is decided, so one run reports all the differences.
  std::string missing, extra;
  const std::set<std::string> rows = rowUsages();
  for (const std::string& row : rows) {
    if (!named.contains(row)) missing += " " + row;
  }
  for (const std::string& name : named) {
    if (!rows.contains(name)) extra += " " + name;
  }
  if (missing.empty() && extra.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << where << ": missing rows:" << missing
                                       << "; names no row has:" << extra;
}

// The guide's fault table: the first cell of each row, "| `name` |".
TEST(FaultRows, TheGuideNamesExactlyTheRows) {
  std::set<std::string> named;
  for (const std::string& line : section(FE5680A_SIMULATOR_GUIDE, "## Faults", "## ")) {
    // The table's header and ruler lines, and the prose around it, do not start with a backquoted
    // cell and are passed over.
    if (!line.starts_with("| `")) continue;
    // The search starts at 3, just past the opening backquote at 2. In "| `dribble=N` |" the
    // closing one is at 12, and substr(3, 9) gives "dribble=N".
    const std::size_t end = line.find('`', 3);
    ASSERT_NE(end, std::string::npos) << line;
    EXPECT_TRUE(named.insert(line.substr(3, end - 3)).second) << "twice: " << line;
  }
  EXPECT_TRUE(namesExactlyTheRows(named, std::string("the Faults table of ") + FE5680A_SIMULATOR_GUIDE));
}

// The manual's FAULTS: the line after each ".TP", ".B name" or
// ".BI name= n" (bold name, italic count), read as "name" or "name=N".
TEST(FaultRows, TheManualNamesExactlyTheRows) {
  const std::vector<std::string> lines = section(FE5680A_SIMULATOR_MANUAL, ".SH FAULTS", ".SH ");
  std::set<std::string> named;
  // Written as i + 1 < size() so that lines[i + 1] exists, and so that an empty section gives no
  // passes where size() - 1 would wrap round.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP") continue;
    std::istringstream parts(lines[i + 1]);
    std::string macro;
    parts >> macro;
    ASSERT_TRUE(macro == ".B" || macro == ".BI") << lines[i + 1];
    std::string usage;
    bool italic = false;
    // The flag flips after each part, so .BI alternates starting with bold, and .B never turns
    // italic. For ".BI silent\-after= n" the parts are "silent\-after=" in bold and "n" in italic,
    // which is raised to "N".
    for (std::string part; parts >> part; italic = macro == ".BI" && !italic) {
      if (italic) {
        // The cast to unsigned char is required: toupper is undefined for negative values other
        // than EOF, which a plain char may hold.
        for (char& c : part) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      usage += part;
    }
    // The manual writes a hyphen as "\-". Erasing one character at the match removes the backslash
    // and keeps the hyphen: "silent\-after=N" becomes "silent-after=N", as usage() spells it.
    for (std::size_t at; (at = usage.find("\\-")) != std::string::npos;) usage.erase(at, 1);
    EXPECT_TRUE(named.insert(usage).second) << "twice: " << lines[i + 1];
  }
  EXPECT_TRUE(namesExactlyTheRows(named, std::string("FAULTS in ") + FE5680A_SIMULATOR_MANUAL));
}

}  // namespace
}  // namespace sim
