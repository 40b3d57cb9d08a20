// Every shell example of the manual pages (man/*.1) and the guides
// (docs/*.md, README.md) that runs fe5680a, run against the simulator: an
// example that is there to read something must make the device hear nothing
// but the status query "S". An example whose point is to change the device
// stands in kChanging below with the lines the device must hear, exactly.
//
// Each example command runs alone, with bash, in a fresh directory that
// holds FE5680A.CFG (COM1, 10000000 Hz), COM1 to COM4 leading to the
// simulator, a backup.json of the simulator's state (as the restore examples
// read one), HOME there and this build's programs first on the PATH. A
// device path (/dev/ttyUSB0, /dev/fe5680a, /dev/serial/by-id/...) is
// replaced by the simulator's link. A command that would leave that
// directory (cd, another absolute path) is not run: it fails here until it
// stands in kNotRun with the reason. A fenced block marked "run" (```sh run)
// is written to run as a whole, in the document's order, in such a directory
// (docs/scripting.md): each such block runs as one script, one directory and
// simulator for the document, and each command is held to what the device
// heard while it ran. Windows examples run fe5680a.exe, not fe5680a, and are
// not taken. FE5680A_LIST_EXAMPLES=1 prints every example run and what the
// device heard.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/document_examples.h"
#include "tests/harness.h"

namespace e2e {
namespace {

// ----------------------------------------------------------- the finding

TEST(DocumentExamples, FindsCodeInMarkdownBlocksAndInlineCode) {
  const std::string document =
      "Run `fe5680a status`, or\n"
      "`fe5680a --json\n"
      "status` across a line end.\n"
      "\n"
      "    fe5680a set 10e6\n"
      "    fe5680a store\n"
      "\n"
      "- an item:\n"
      "\n"
      "      printf 'SQ' | fe5680a\n"
      "\n"
      "```sh run\n"
      "fe5680a step 1\n"
      "```\n"
      "\n"
      "```text output\n"
      "fe5680a not a command\n"
      "```\n";
  const std::vector<Snippet> snippets = markdownSnippets(document);
  ASSERT_EQ(snippets.size(), 5u);
  EXPECT_EQ(snippets[0].text, "fe5680a status");
  EXPECT_EQ(snippets[0].line, 1);
  EXPECT_EQ(snippets[1].text, "fe5680a --json status");
  EXPECT_EQ(snippets[1].line, 2);
  EXPECT_EQ(snippets[2].kind, Snippet::Kind::Block);
  EXPECT_EQ(snippets[2].text, "fe5680a set 10e6\nfe5680a store\n\n");
  EXPECT_EQ(snippets[2].line, 5);
  EXPECT_EQ(snippets[3].text, "printf 'SQ' | fe5680a\n\n");
  EXPECT_EQ(snippets[4].kind, Snippet::Kind::RunBlock);
  EXPECT_EQ(snippets[4].text, "fe5680a step 1\n");
  EXPECT_EQ(snippets[4].line, 13);
}

TEST(DocumentExamples, FindsCodeInManualExamplesAndBoldText) {
  const std::string page =
      ".SH EXAMPLES\n"
      ".EX\n"
      "printf \\(aqSQ\\(aq | fe5680a \\-\\-keep\\-frequency\n"
      "fe5680a serial \"\\e\"$(jq \\-r .serial backup.json)\\e\"\"\n"
      ".EE\n"
      ".B fe5680a set \\(dq4 +\\(dq\n"
      ".BR \"fe5680a step \\-1\" ;\n"
      ".RB ( fe5680a.exe ,\n"
      "as \\fBfe5680a calc 1\\fP shows\n";
  const std::vector<Snippet> snippets = manualSnippets(page);
  ASSERT_EQ(snippets.size(), 5u);
  EXPECT_EQ(snippets[0].text,
            "printf 'SQ' | fe5680a --keep-frequency\n"
            "fe5680a serial \"\\\"$(jq -r .serial backup.json)\\\"\"\n");
  EXPECT_EQ(snippets[0].line, 3);
  EXPECT_EQ(snippets[1].text, "fe5680a set \"4 +\"");
  EXPECT_EQ(snippets[2].text, "fe5680a step -1");
  EXPECT_EQ(snippets[3].text, "fe5680a.exe");
  EXPECT_EQ(snippets[4].text, "fe5680a calc 1");
  EXPECT_EQ(snippets[4].line, 9);
}

TEST(DocumentExamples, CutsBlocksIntoWholeCommands) {
  const Snippet block{Snippet::Kind::Block, 10,
                      "# a comment\n"
                      "printf '1\\n' >offsets.txt\n"
                      "while read -r offset; do\n"
                      "  fe5680a step \"$offset\"\n"
                      "done <offsets.txt\n"
                      "fe5680a --port /dev/ttyUSB0 \\\n"
                      "  status\n"
                      "Error 68 at pgm-ctr: openDeviceLink (COM1 -> /dev/pts/4: the controlling\n"
                      "terminal of process 2345 (bash), not a serial port)\n",
                      ""};
  const std::vector<ShellCommand> commands = shellCommands(block);
  ASSERT_EQ(commands.size(), 5u);
  EXPECT_EQ(commands[0].text, "printf '1\\n' >offsets.txt");
  EXPECT_EQ(commands[0].line, 11);
  EXPECT_EQ(commands[1].text, "while read -r offset; do\n  fe5680a step \"$offset\"\ndone <offsets.txt");
  EXPECT_EQ(commands[1].line, 12);
  EXPECT_EQ(commands[2].text, "fe5680a --port /dev/ttyUSB0 \\\n  status");
  EXPECT_EQ(commands[3].line, 17);
  EXPECT_EQ(commands[4].line, 18);

  const Snippet cron{Snippet::Kind::RunBlock, 1, "*/10 * * * * fe5680a --json status >>x\n", "crontab run"};
  const std::vector<ShellCommand> cronCommands = shellCommands(cron);
  ASSERT_EQ(cronCommands.size(), 1u);
  EXPECT_EQ(cronCommands[0].text, "fe5680a --json status >>x");
}

TEST(DocumentExamples, TellsWhereACommandRuns) {
  struct Case {
    std::string_view command;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"fe5680a status", {"fe5680a"}},
      {"printf 'SQ' | fe5680a --keep-frequency", {"printf", "fe5680a"}},
      {"fe5680a step -3 && fe5680a store", {"fe5680a", "fe5680a"}},
      {"fe5680a step \"$(fe5680a calc 1)\"", {"fe5680a", "fe5680a"}},
      {"steps=$(fe5680a calc \"0 $offset -\")", {"fe5680a"}},
      {"reference=$(fe5680a --json status | sed 's/.*\"r\":\\([^,]*\\),.*/\\1/')", {"fe5680a", "sed"}},
      {"sim=$(fe5680a-sim --background --link COM1)", {"fe5680a-sim"}},
      {"man fe5680a", {"man"}},
      {"sudo timeout 5 fe5680a status", {"fe5680a"}},
      {"mkdir ~/fe5680a && cd ~/fe5680a", {"mkdir", "cd"}},
      {"journalctl -u fe5680a-status", {"journalctl"}},
      {"while read -r x; do\n  fe5680a step \"$x\"\ndone <f", {"read", "fe5680a", "done"}},
      {"`fe5680a calc 1`", {"fe5680a"}},
      {"echo 'fe5680a; fe5680a'", {"echo"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commandWords(c.command), c.words) << c.command;
  }
}

// ----------------------------------------------------------- the running

/// An example whose point is to change the device, keyed by its command as
/// the document shows it, with everything the device must hear.
struct Changing {
  std::string_view command;
  std::vector<std::string> heard;
};

// The start-up of the interactive program: the status, the configured
// frequency (10 MHz, the simulator's own word), the status.
const std::vector<std::string> kStartUp = {"S", "F=32F0B146SN000001", "S"};

const std::vector<Changing> kChanging = {
    // The program's name, and the interactive start that the guides show.
    {"fe5680a", kStartUp},
    {"fe5680a --port /dev/ttyUSB0", kStartUp},
    // The manual's commands that change the device.
    {"fe5680a set 10e6", {"S", "F=32F0B146SN000001", "S"}},
    {"fe5680a --port /dev/ttyUSB0 --log fe5680a.log set 10e6", {"S", "F=32F0B146SN000001", "S"}},
    {"fe5680a set \"4 +\"", {"S", "F=32F0B29CSN000001", "S"}},
    {"fe5680a step -1", {"S", "F=32F0B145SN000001", "S"}},
    {"fe5680a step \"$(fe5680a calc 1)\"", {"S", "F=32F0B147SN000001", "S"}},
    {"fe5680a ref \"REF .5 +\"", {"S", "R=50255000.500000", "S"}},
    {"fe5680a step -3 && fe5680a store", {"S", "F=32F0B143SN000001", "S", "E", "S"}},
    // The restore from backup.json, on a device that holds it already.
    {"fe5680a ref \"$(jq -r .reference_hz backup.json)\"", {"S", "R=50255000.000000", "S"}},
    {"fe5680a serial \"\\\"$(jq -r .serial backup.json)\\\"\"", {"S", "F=32F0B146SN000001", "S"}},
    {"fe5680a word \"$(jq -r .word backup.json)\"", {"S", "F=32F0B146SN000001", "S"}},
    // docs/scripting.md's run blocks, in their order: the backup, a change,
    // the restore, then the steering by the offsets of 0.0352 and -0.0118 Hz.
    {"fe5680a set 8388608 >/dev/null", {"S", "F=2ABB5362SN000001", "S"}},
    {"fe5680a serial \"LAB 7\" >/dev/null", {"S", "F=2ABB5362LAB 7", "S"}},
    {"fe5680a ref \"$(jq -r .reference_hz backup.json)\" >/dev/null", {"S", "R=50255000.000000", "S"}},
    {"fe5680a serial \"\\\"$(jq -r .serial backup.json)\\\"\" >/dev/null", {"S", "F=2ABB5362SN000001", "S"}},
    {"while read -r offset; do\n"
     "  reference=$(fe5680a --json status | sed 's/.*\"reference_hz\":\\([^,]*\\),.*/\\1/')\n"
     "  steps=$(fe5680a calc \"0 $offset - 2 32 ^ * $reference / .5 + INT\")\n"
     "  fe5680a step \"$steps\"\n"
     "done <offsets.txt",
     {"S", "S", "F=32F0B143SN000001", "S", "S", "S", "F=32F0B144SN000001", "S"}},
};

/// An example that cannot run here, with the reason.
struct NotRun {
  std::string_view command;
  std::string_view why;
};

const std::vector<NotRun> kNotRun = {
};

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Example {
  std::string where;  // document:line
  std::string command;
  bool inRunBlock = false;
  int runBlock = -1;  // its block's index among the document's run blocks
};

struct Document {
  std::string name;  // relative to the source tree
  std::vector<Example> examples;
  std::vector<std::vector<ShellCommand>> runBlocks;  // every command, in order
};

bool callsProgram(const std::string& command) {
  const std::vector<std::string> words = commandWords(command);
  return std::find(words.begin(), words.end(), "fe5680a") != words.end();
}

/// The documents of the source tree as they stand now, new ones included.
std::vector<Document> documents() {
  const std::filesystem::path top = FE5680A_SOURCE_DIR;
  std::vector<std::filesystem::path> paths = {top / "README.md"};
  for (const auto& [dir, extension] : {std::pair{"docs", ".md"}, std::pair{"man", ".1"}}) {
    for (const auto& entry : std::filesystem::directory_iterator(top / dir)) {
      if (entry.path().extension() == extension) paths.push_back(entry.path());
    }
  }
  std::sort(paths.begin() + 1, paths.end());
  std::vector<Document> found;
  for (const std::filesystem::path& path : paths) {
    Document document{std::filesystem::relative(path, top).string(), {}, {}};
    const std::string text = readFile(path);
    const std::vector<Snippet> snippets =
        path.extension() == ".1" ? manualSnippets(text) : markdownSnippets(text);
    for (const Snippet& snippet : snippets) {
      const std::vector<ShellCommand> commands = shellCommands(snippet);
      const bool run = snippet.kind == Snippet::Kind::RunBlock;
      if (run) document.runBlocks.push_back(commands);
      for (const ShellCommand& command : commands) {
        if (!callsProgram(command.text)) continue;
        document.examples.push_back({document.name + ":" + std::to_string(command.line), command.text, run,
                                     run ? static_cast<int>(document.runBlocks.size()) - 1 : -1});
      }
    }
    found.push_back(std::move(document));
  }
  return found;
}

/// The command with every device path of the documents' kind led to `port`.
std::string withSimulatorPort(const std::string& command, const std::string& port) {
  static const std::regex kDevice(R"(/dev/(tty(USB|ACM|S)[0-9]+|fe5680a|serial/by-id/[^ \t\n'"]+|pts/[0-9]+))");
  return std::regex_replace(command, kDevice, port);
}

/// Why the command, its device paths replaced, may not run in `dir`: it
/// starts a simulator, names a path outside, or (alone) changes directory;
/// empty when it may.
std::string whyNotRunnable(const std::string& command, const std::string& dir, bool alone) {
  const std::vector<std::string> words = commandWords(command);
  // Its own would take the COM1 link over and, in the background, outlive the run.
  if (std::find(words.begin(), words.end(), "fe5680a-sim") != words.end()) {
    return "starts a simulator of its own";
  }
  if (alone) {
    for (const char* leaves : {"cd", "pushd"}) {
      if (std::find(words.begin(), words.end(), leaves) != words.end()) {
        return std::string("runs ") + leaves + " (the example would leave its directory)";
      }
    }
  }
  static const std::regex kAbsolute(R"((^|[\s=<>'"(:])(/[A-Za-z0-9_.~-][^\s'"();|&]*))");
  for (auto it = std::sregex_iterator(command.begin(), command.end(), kAbsolute); it != std::sregex_iterator();
       ++it) {
    const std::string path = (*it)[2];
    if (path == "/dev/null" || path == "/dev/stdout" || path == "/dev/stderr") continue;
    if (path.starts_with(dir + "/")) continue;
    return "names " + path + ", outside the example's directory";
  }
  return {};
}

/// The directory an example runs in; the simulator is the caller's.
void prepare(const TempDir& dir) {
  dir.write("FE5680A.CFG", "COM1\n10000000\n");
  for (const char* name : {"COM2", "COM3", "COM4"}) dir.symlink(name, dir.file("COM1"));
  dir.write("backup.json",
            R"({"time":"2026-12-22T06:30:00.123Z","reference_hz":50255000,"word":"32F0B146",)"
            R"("serial":"SN000001","frequency_hz":10000000.004565809})"
            "\n");
}

std::string prelude(const TempDir& dir) {
  const std::string binaries = programPath().substr(0, programPath().rfind('/'));
  return "export PATH='" + binaries + "':\"$PATH\" HOME='" + dir.path() + "'\n";
}

/// Runs a script with bash in `dir`, ended after 5 s (a loop of --every).
CommandResult runScript(const TempDir& dir, const std::string& script) {
  CommandRun run(dir, {"-k", "2", "5", "/bin/bash", "-c", script}, "/usr/bin/timeout");
  const ExitStatus status = run.waitForExit(20s);
  return {status, run.out(), run.err()};
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text.empty() ? "  (nothing)\n" : text;
}

/// The end of a program's output, for messages: a screen is long.
std::string tail(const std::string& text) {
  constexpr std::size_t kShown = 400;
  return text.size() <= kShown ? text : "..." + text.substr(text.size() - kShown);
}

class DocumentExamplesRun : public ::testing::Test {
 protected:
  /// Holds what the device heard during one example to the rules.
  void check(const Example& example, const std::vector<std::string>& heard, const CommandResult& result) {
    checked_.insert(example.command);
    const auto listed = std::find_if(kChanging.begin(), kChanging.end(),
                                     [&](const Changing& c) { return c.command == example.command; });
    if (const char* list = std::getenv("FE5680A_LIST_EXAMPLES"); list && std::string(list) == "1") {
      std::cout << example.where << ": " << example.command << "\n" << joined(heard);
    }
    const std::string context = example.where + ": " + example.command + "\nthe device heard:\n" + joined(heard) +
                                "stdout (its end):\n" + tail(result.out) + "\nstderr (its end):\n" +
                                tail(result.err) + "\n";
    if (listed != kChanging.end()) {
      EXPECT_EQ(heard, listed->heard) << context << "kChanging holds for it:\n" << joined(listed->heard);
      return;
    }
    const bool readOnly = std::all_of(heard.begin(), heard.end(), [](const std::string& l) { return l == "S"; });
    EXPECT_TRUE(readOnly) << context
                          << "An example that is there to read something must send nothing but S (use "
                             "fe5680a status, or --keep-frequency); one whose point is the change belongs "
                             "in kChanging of tests/document_examples_test.cpp with these lines.";
  }

  /// False, with the test failed, when the command may not run.
  bool runnable(const Example& example, const std::string& command, const TempDir& dir, bool alone) {
    const auto notRun = std::find_if(kNotRun.begin(), kNotRun.end(),
                                     [&](const NotRun& n) { return n.command == example.command; });
    if (notRun != kNotRun.end()) {
      checked_.insert(example.command);
      return false;
    }
    const std::string why = whyNotRunnable(command, dir.path(), alone);
    if (why.empty()) return true;
    ADD_FAILURE() << example.where << ": " << example.command << "\nis not run: it " << why
                  << ". Make it run in the example's directory, or list it in kNotRun of "
                     "tests/document_examples_test.cpp with the reason.";
    return false;
  }

  void runAlone(const Example& example) {
    SCOPED_TRACE(example.where);
    TempDir dir;
    Simulator sim(dir);
    ASSERT_TRUE(sim.start());
    prepare(dir);
    const std::string command = withSimulatorPort(example.command, sim.linkPath());
    if (!runnable(example, command, dir, true)) return;
    const CommandResult result = runScript(dir, prelude(dir) + command + "\n");
    check(example, sim.log(), result);
  }

  /// The run blocks of a document in order, in one directory; after each
  /// command the length of the simulator's log is noted, so each example
  /// is held to what was heard while it ran.
  void runBlocks(const Document& document) {
    if (document.runBlocks.empty()) return;
    SCOPED_TRACE(document.name);
    TempDir dir;
    Simulator sim(dir);
    ASSERT_TRUE(sim.start());
    prepare(dir);
    const std::string marks = dir.file(".heard-lines");
    const std::string mark = "\nwc -l <'" + dir.file("sim.log") + "' >>'" + marks + "'\n";
    for (std::size_t b = 0; b < document.runBlocks.size(); ++b) {
      std::vector<Example> examples;
      for (const Example& e : document.examples) {
        if (e.runBlock == static_cast<int>(b)) examples.push_back(e);
      }
      std::string script = prelude(dir);
      bool all = true;
      for (const ShellCommand& command : document.runBlocks[b]) {
        const std::string text = withSimulatorPort(command.text, sim.linkPath());
        const Example example{document.name + ":" + std::to_string(command.line), command.text, true,
                              static_cast<int>(b)};
        if (!runnable(example, text, dir, false)) all = false;
        script += text + mark;
      }
      if (!all) continue;
      const std::size_t before = sim.log().size();
      std::remove(marks.c_str());
      const CommandResult result = runScript(dir, script);
      const std::vector<std::string> log = sim.log();
      std::istringstream counts(readFile(marks));
      std::size_t from = before;
      for (const ShellCommand& command : document.runBlocks[b]) {
        std::size_t to = 0;
        if (!(counts >> to) || to < from || to > log.size()) {
          ADD_FAILURE() << document.name << ":" << command.line << ": the block did not run to its end\n"
                        << result.out << result.err;
          break;
        }
        const std::vector<std::string> heard(log.begin() + static_cast<long>(from), log.begin() + static_cast<long>(to));
        from = to;
        if (!callsProgram(command.text)) {
          EXPECT_TRUE(heard.empty()) << document.name << ":" << command.line << " runs no fe5680a, yet the device heard:\n"
                                     << joined(heard);
          continue;
        }
        check({document.name + ":" + std::to_string(command.line), command.text, true, static_cast<int>(b)}, heard,
              result);
      }
    }
  }

  std::set<std::string> checked_;
};

// No example reaches a port of this machine or a file outside its directory.
TEST(DocumentExamples, LeadsDevicesToTheSimulatorAndKeepsToItsDirectory) {
  const std::string link = "/tmp/x/COM1";
  struct Case {
    std::string command;
    std::string run;  // with the devices led to the link
    bool alone;
    std::string why;  // empty: may run
  };
  const std::vector<Case> cases = {
      {"fe5680a --port /dev/ttyUSB0 status", "fe5680a --port /tmp/x/COM1 status", true, ""},
      {"fe5680a --port /dev/ttyS0 status >/dev/null 2>/dev/stderr", "fe5680a --port /tmp/x/COM1 status >/dev/null 2>/dev/stderr", true, ""},
      {"fe5680a --port /dev/fe5680a --json status", "fe5680a --port /tmp/x/COM1 --json status", true, ""},
      {"fe5680a --port=/dev/serial/by-id/usb-FTDI_A1B2-if00-port0 status", "fe5680a --port=/tmp/x/COM1 status", true, ""},
      {"fe5680a --port '/dev/ttyACM1' status", "fe5680a --port '/tmp/x/COM1' status", true, ""},
      {"fe5680a --port /dev/tty status", "fe5680a --port /dev/tty status", true, "names /dev/tty, outside"},
      {"fe5680a --json status >>/var/log/fe5680a/status.jsonl", "", true, "names /var/log/fe5680a/status.jsonl"},
      {"fe5680a --config ~/lab/FE5680A.CFG status", "", true, ""},
      {"fe5680a --log /tmp/x/session.log status", "", true, ""},
      {"cd ~/fe5680a && fe5680a", "", true, "runs cd"},
      {"mkdir -p elsewhere && cd elsewhere", "", false, ""},
      {"cd /tmp && fe5680a", "", false, "names /tmp, outside"},
      {"sim=$(fe5680a-sim --background --link COM1) && fe5680a", "", false, "starts a simulator"},
      {"fe5680a calc \"0 $offset - 2 32 ^ * $reference / .5 + INT\"", "", true, ""},
  };
  for (const Case& c : cases) {
    const std::string run = withSimulatorPort(c.command, link);
    if (!c.run.empty()) {
      EXPECT_EQ(run, c.run) << c.command;
    }
    const std::string why = whyNotRunnable(run, "/tmp/x", c.alone);
    if (c.why.empty()) {
      EXPECT_EQ(why, "") << c.command;
    } else {
      EXPECT_TRUE(why.starts_with(c.why)) << c.command << ": " << why;
    }
  }
}

TEST_F(DocumentExamplesRun, ReadingExamplesSendNothingButTheStatusQuery) {
  const std::vector<Document> found = documents();
  std::size_t examples = 0;
  for (const Document& document : found) {
    for (const Example& example : document.examples) {
      if (!example.inRunBlock) runAlone(example);
      ++examples;
    }
    runBlocks(document);
  }
  EXPECT_GE(examples, 1u) << "no document shows an example that runs fe5680a";
  // A row whose example is gone or was reworded would hold nothing.
  for (const Changing& c : kChanging) {
    EXPECT_TRUE(checked_.contains(std::string(c.command))) << "kChanging names an example no document shows:\n"
                                                           << c.command;
  }
  for (const NotRun& n : kNotRun) {
    EXPECT_TRUE(checked_.contains(std::string(n.command))) << "kNotRun names an example no document shows:\n"
                                                           << n.command;
  }
}

}  // namespace
}  // namespace e2e
