// The session log (--log) holds what really happened: a line is in it as
// sent only once the device could have got it, a slow reader gets every line,
// and a log that would mix with the program's own output is refused with the
// reason that applies.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

/// The log's lines without their timestamps: " > S", " < OK" ...
std::vector<std::string> entriesOf(const std::string& text) {
  std::vector<std::string> entries;
  for (const std::string& line : linesOf(text)) {
    entries.push_back(line.size() > 24 && isUtcTimestamp(line.substr(0, 24)) ? line.substr(24)
                                                                                : "(bad) " + line);
  }
  return entries;
}

class SessionLog : public EndToEnd {};

// The device hangs up while the program waits for a key: the step it then
// tries never reaches the device, and the log does not claim it was sent.
TEST_F(SessionLog, HoldsNoLineWhoseWriteFailed) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  ProgramOptions options;
  options.arguments = {"--log", "session.log"};
  Program& run = startProgram(options);
  ASSERT_TRUE(run.waitForStatusLines(2)) << run.dump();
  sim_->stop();
  run.type("]");
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(57)) << run.dump();
  EXPECT_TRUE(run.screen().contains("hang-up")) << run.dump();
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=32F0B146SN000001", "S"}));
  const std::vector<std::string> expected = {
      " > S", " < R=50255000.000000Hz F=32F0B146SN000001", " < LOCK=1 TEMP=40.0C VDC=15.0",
      " > F=32F0B146SN000001", " < OK",
      " > S", " < R=50255000.000000Hz F=32F0B146SN000001", " < LOCK=1 TEMP=40.0C VDC=15.0",
  };
  EXPECT_EQ(entriesOf(dir_.read("session.log")), expected);
}

// /dev/tty of a run without a controlling terminal (cron, a script under
// setsid) is no device: the reason says so and names no FIFO.
TEST_F(SessionLog, DevTtyWithoutAControllingTerminalIsNamedAsSuch) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  CommandResult result = runCommand({"--log", "/dev/tty", "status"});
  EXPECT_EQ(result.status, ExitStatus::exited(75)) << result.err;
  EXPECT_EQ(result.err, "Error 75 at pgm-ctr: openSessionLog (/dev/tty: No such device or address)\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(simLog(), std::vector<std::string>{});
}

// The log at the program's own standard output would cut the result lines
// with log lines: refused, whether stdout is a pipe or a file the shell
// opened, and before anything is sent.
TEST_F(SessionLog, IsNeverTheProgramsOwnStandardOutput) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  CommandResult pipe = runCommand({"--log", "/dev/stdout", "status"});
  EXPECT_EQ(pipe.status, ExitStatus::exited(75)) << pipe.err;
  EXPECT_EQ(pipe.err, "Error 75 at pgm-ctr: openSessionLog (/dev/stdout: the program's own standard output)\n");
  EXPECT_EQ(pipe.out, "");

  CommandResult file = runCommand(
      {"-c", "exec \"$0\" --log /dev/stdout status >out.txt", programPath()}, 10s, "/bin/sh");
  EXPECT_EQ(file.status, ExitStatus::exited(75)) << file.err;
  EXPECT_EQ(file.err, pipe.err);
  EXPECT_EQ(dir_.read("out.txt"), "");
  EXPECT_EQ(simLog(), std::vector<std::string>{});

  // The same file under its own name is the same file.
  CommandResult named = runCommand(
      {"-c", "exec \"$0\" --log out.txt status >>out.txt", programPath()}, 10s, "/bin/sh");
  EXPECT_EQ(named.status, ExitStatus::exited(75)) << named.err;
  EXPECT_EQ(simLog(), std::vector<std::string>{});

  // /dev/null takes both without harm.
  CommandResult null = runCommand(
      {"-c", "exec \"$0\" --log /dev/null status >/dev/null", programPath()}, 10s, "/bin/sh");
  EXPECT_EQ(null.status, ExitStatus::exited(0)) << null.err;
  EXPECT_EQ(simLog(), std::vector<std::string>{"S"});
}

// The log is never the configuration file being read, by whatever name:
// its lines would be appended to that file. Refused in both modes before
// anything is sent, and the file stays as it was. Command mode with --port
// reads no configuration file, so there the name is only a log.
TEST_F(SessionLog, IsNeverTheConfigurationFileInUse) {
  writeConfig();
  dir_.symlink("config-link", "FE5680A.CFG");
  dir_.write("other.cfg", std::string(kDefaultConfig));
  ASSERT_TRUE(startSimulator());
  struct Case {
    std::vector<std::string> arguments;
    std::string log;  ///< as named on the command line
  };
  const std::vector<Case> cases = {
      {{"--log", "FE5680A.CFG", "status"}, "FE5680A.CFG"},
      {{"--log", "./config-link", "status"}, "./config-link"},
      {{"--config", "other.cfg", "--log", dir_.file("other.cfg"), "status"}, dir_.file("other.cfg")},
  };
  for (const Case& c : cases) {
    CommandResult result = runCommand(c.arguments);
    EXPECT_EQ(result.status, ExitStatus::exited(75)) << result.err;
    EXPECT_EQ(result.err, "Error 75 at pgm-ctr: openSessionLog (" + c.log +
                              ": the configuration file in use, not a log)\n");
    EXPECT_EQ(result.out, "");
  }

  ProgramOptions options;
  options.arguments = {"--log", "FE5680A.CFG"};
  Program& run = startProgram(options);
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(75)) << run.dump();
  const auto row = run.screen().findLastRowStartingWith("Error 75 ");
  ASSERT_TRUE(row) << run.dump();
  EXPECT_NE(run.screen().textFrom(*row).find(
                "openSessionLog (FE5680A.CFG: the configuration file in use, not a log)"),
            std::string::npos)
      << run.dump();
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());

  EXPECT_EQ(simLog(), std::vector<std::string>{});
  EXPECT_EQ(dir_.read("FE5680A.CFG"), kDefaultConfig);
  EXPECT_EQ(dir_.read("other.cfg"), kDefaultConfig);

  CommandResult port = runCommand({"--port", sim_->linkPath(), "--log", "other.cfg", "status"});
  EXPECT_EQ(port.status, ExitStatus::exited(0)) << port.err;
  EXPECT_EQ(simLog(), std::vector<std::string>{"S"});
}

// A FIFO whose reader is slow: the log waits for room (4 KiB here, filled
// in a fraction of the run) instead of failing, and the reader gets every
// line of every query.
TEST_F(SessionLog, WaitsForASlowReaderOfAFifo) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  ASSERT_EQ(::mkfifo(dir_.file("log.fifo").c_str(), 0600), 0);
  const int reader = ::open(dir_.file("log.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_GE(::fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
  CommandRun run(dir_, {"--log", "log.fifo", "status", "--every", "0.01", "--count", "100"});
  std::this_thread::sleep_for(2s);  // the reader is busy elsewhere
  ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
  std::string text;
  char bytes[4096];
  for (ssize_t n; (n = ::read(reader, bytes, sizeof bytes)) != 0;) {
    if (n < 0) {
      ADD_FAILURE() << "read: " << errno;
      break;
    }
    text.append(bytes, static_cast<std::size_t>(n));
  }
  ::close(reader);
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.dump();
  const std::vector<std::string> entries = entriesOf(text);
  ASSERT_EQ(entries.size(), 300u) << text;
  for (std::size_t i = 0; i < entries.size(); i += 3) {
    EXPECT_EQ(entries[i], " > S") << i;
    EXPECT_EQ(entries[i + 1], " < R=50255000.000000Hz F=32F0B146SN000001") << i;
    EXPECT_EQ(entries[i + 2], " < LOCK=1 TEMP=40.0C VDC=15.0") << i;
  }
  EXPECT_EQ(simLog(), std::vector<std::string>(100, "S"));
}

}  // namespace
}  // namespace e2e
