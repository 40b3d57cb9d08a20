// The ways start-up fails: each ends the program with "Error <n> at
// pgm-ctr: <place>" on a line of its own in light grey on black, the error
// number as exit status, and the terminal given back as it was found.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "tests/harness.h"

namespace e2e {
namespace {

/// What stands at DIR/COM1 when the program opens its port.
enum class Port {
  Simulator,     ///< the simulator (with the case's options)
  DanglingLink,  ///< a symbolic link to a path that does not exist
  RegularFile,   ///< a plain file
  DevNull,       ///< a symbolic link to /dev/null
  Locked,        ///< the simulator, its terminal locked by another program
};

/// What stands at DIR/FE5680A.CFG when it is not the case's text.
enum class ConfigFile {
  AsWritten,        ///< the case's text, or nothing for nullopt
  Fifo,             ///< a FIFO that nobody writes to
  Directory,
  LinkToDirectory,  ///< a symbolic link to a directory
  LinkToDevZero,    ///< a symbolic link to /dev/zero, which never ends
  Unreadable,       ///< a link to a regular file whose reads fail (EIO)
};

struct FatalCase {
  const char* name;
  std::optional<std::string> config;  ///< nullopt: no FE5680A.CFG at all
  Port port;
  std::vector<std::string> simOptions;
  int error;
  std::vector<std::string> reason;    ///< texts the message holds
  std::vector<std::string> log;       ///< what the device received
  ConfigFile configFile = ConfigFile::AsWritten;
  friend void PrintTo(const FatalCase& c, std::ostream* out) { *out << c.name; }
};

class FatalErrors : public EndToEnd, public ::testing::WithParamInterface<FatalCase> {
 protected:
  void TearDown() override {
    if (lock_ >= 0) ::close(lock_);
    EndToEnd::TearDown();
  }
  int lock_ = -1;
};

TEST_P(FatalErrors, EndTheProgramWithTheErrorNumber) {
  const FatalCase& c = GetParam();
  if (c.config) writeConfig(*c.config);
  switch (c.configFile) {
    case ConfigFile::AsWritten:
      break;
    case ConfigFile::Fifo:
      ASSERT_EQ(::mkfifo(dir_.file("FE5680A.CFG").c_str(), 0600), 0);
      break;
    case ConfigFile::Directory:
      ASSERT_EQ(::mkdir(dir_.file("FE5680A.CFG").c_str(), 0700), 0);
      break;
    case ConfigFile::LinkToDirectory:
      dir_.symlink("FE5680A.CFG", "/tmp");
      break;
    case ConfigFile::LinkToDevZero:
      dir_.symlink("FE5680A.CFG", "/dev/zero");
      break;
    case ConfigFile::Unreadable:
      // Its first page is not mapped: every read there fails with EIO.
      dir_.symlink("FE5680A.CFG", "/proc/self/mem");
      break;
  }
  switch (c.port) {
    case Port::Simulator:
    case Port::Locked:
      ASSERT_TRUE(startSimulator(c.simOptions));
      break;
    case Port::DanglingLink:
      dir_.symlink("COM1", "/nonexistent/ttyUSB9");
      break;
    case Port::RegularFile:
      dir_.write("COM1", "not a port\n");
      break;
    case Port::DevNull:
      dir_.symlink("COM1", "/dev/null");
      break;
  }
  if (c.port == Port::Locked) {
    lock_ = ::open(dir_.file("COM1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(lock_, 0);
    ASSERT_EQ(::flock(lock_, LOCK_EX | LOCK_NB), 0);
  }

  const auto started = std::chrono::steady_clock::now();
  Program& run = startProgram();
  const ExitStatus status = run.waitForExit(10s);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(status, ExitStatus::exited(c.error)) << run.dump();

  const std::string prefix = "Error " + std::to_string(c.error) + " at pgm-ctr: ";
  const auto row = run.screen().findLastRowStartingWith(prefix);
  ASSERT_TRUE(row) << "no line \"" << prefix << "...\"\n" << run.dump();
  const std::string message = run.screen().textFrom(*row);
  EXPECT_NE(message.find_first_not_of(' ', prefix.size()), std::string::npos)
      << "the place is missing\n" << run.dump();
  for (const auto& part : c.reason) {
    EXPECT_NE(message.find(part), std::string::npos) << "\"" << part << "\" missing\n" << run.dump();
  }
  for (int column = 1; column <= static_cast<int>(prefix.size()); ++column) {
    EXPECT_EQ(run.screen().colourAt(*row, column), 7) << "column " << column;
    EXPECT_EQ(run.screen().backgroundAt(*row, column), 0) << "column " << column;
  }
  // Every failure here comes after the title screen.
  EXPECT_GT(*row, 17) << run.dump();
  EXPECT_TRUE(lastHelpLineAt(run.screen(), 17));
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
  // The message keeps its colours; the terminal gets its own back after it.
  EXPECT_TRUE(handedBackCleanly(run));
  EXPECT_EQ(run.output().find("\x1b]"), std::string::npos) << visible(run.output());
  if (sim_) {
    EXPECT_EQ(simLog(), c.log);
  }
  if (c.error == 24) {
    // The limit on the wait for a reply: about 2 s, not at once.
    EXPECT_GE(took, 1500ms);
  }
  if (c.simOptions == std::vector<std::string>{"--fault", "dribble=1900"}) {
    // The deadline for the whole item: 5 s after the command.
    EXPECT_GE(took, 4500ms);
  }
}

INSTANTIATE_TEST_SUITE_P(
    E2e, FatalErrors,
    ::testing::Values(
        // What to do follows, and what the file holds.
        FatalCase{"ConfigFileMissing", std::nullopt, Port::Simulator, {}, 53,
                  {"startDeviceLink (FE5680A.CFG: No such file or directory)",
                   "Start where FE5680A.CFG is, or name the file with --config FILE; it holds the",
                   "port (or --port names it) and then the frequency in Hz to set, for example:",
                   "  COM1  ", "  10000000  "},
                  {}},
        FatalCase{"ConfigFileEmpty", "", Port::Simulator, {}, 62, {}, {}},
        // Only a regular file is read: a FIFO would block the start-up for
        // ever, a directory would read as an empty file.
        FatalCase{"ConfigFileIsFifo", std::nullopt, Port::Simulator, {}, 53,
                  {"FE5680A.CFG: not a regular file (a FIFO)"}, {}, ConfigFile::Fifo},
        FatalCase{"ConfigFileIsDirectory", std::nullopt, Port::Simulator, {}, 53,
                  {"FE5680A.CFG: not a regular file (a directory)"}, {}, ConfigFile::Directory},
        FatalCase{"ConfigFileLinksToDirectory", std::nullopt, Port::Simulator, {}, 53,
                  {"FE5680A.CFG: not a regular file (a directory)"}, {},
                  ConfigFile::LinkToDirectory},
        FatalCase{"ConfigFileReadFails", std::nullopt, Port::Simulator, {}, 57,
                  {"FE5680A.CFG: Input/output error"}, {}, ConfigFile::Unreadable},
        FatalCase{"ConfigFileLinksToDevZero", std::nullopt, Port::Simulator, {}, 53,
                  {"FE5680A.CFG: not a regular file (a character device)"}, {},
                  ConfigFile::LinkToDevZero},
        // Items are read no further than 255 characters.
        FatalCase{"ConfigPortItemTooLong", "COM1" + std::string(300, 'x') + "\r\n10000000\r\n",
                  Port::Simulator, {}, 5, {"FE5680A.CFG item 1 longer than 255 characters"}, {}},
        FatalCase{"ConfigFrequencyItemTooLong", "COM1\r\n" + std::string(1000000, '1'),
                  Port::Simulator, {}, 5, {"FE5680A.CFG item 2 longer than 255 characters"},
                  {"S"}},
        FatalCase{"ConfigItemStartsWithCode26", "\x1a" "COM1\r\n10000000\r\n", Port::Simulator, {}, 62,
                  {}, {}},
        FatalCase{"ConfigEndsBeforeFrequency", "COM1\r\n", Port::Simulator, {}, 62, {}, {"S"}},
        // An item 2 that is no frequency in hertz: error 5 after the first
        // status query, and the device keeps its frequency (no "F=" at all).
        FatalCase{"ConfigFrequencyIsAWord", "COM1\r\nkeep\r\n", Port::Simulator, {}, 5,
                  {"startDeviceLink (FE5680A.CFG item 2 \"keep\" is not a frequency in Hz)"},
                  {"S"}},
        FatalCase{"ConfigFrequencyInWords", "COM1\r\nten\r\n", Port::Simulator, {}, 5,
                  {"FE5680A.CFG item 2 \"ten\""}, {"S"}},
        FatalCase{"ConfigFrequencyOnlyBlanks", "COM1\r\n   \r\n", Port::Simulator, {}, 5,
                  {"FE5680A.CFG item 2 \"\""}, {"S"}},
        FatalCase{"ConfigFrequencyWithALetterO", "COM1\r\n1O000000\r\n", Port::Simulator, {}, 5,
                  {"FE5680A.CFG item 2 \"1O000000\""}, {"S"}},
        FatalCase{"ConfigFrequencyInMegahertz", "COM1\r\n10MHz\r\n", Port::Simulator, {}, 5,
                  {"FE5680A.CFG item 2 \"10MHz\""}, {"S"}},
        FatalCase{"ConfigFrequencyInMegahertzAfterABlank", "COM1\r\n10 MHz\r\n", Port::Simulator,
                  {}, 5, {"FE5680A.CFG item 2 \"10 MHz\""}, {"S"}},
        // A decimal comma inside quotes: 8388608 is not what it says.
        FatalCase{"ConfigFrequencyWithADecimalComma", "COM1\r\n\"8388608,5\"\r\n", Port::Simulator,
                  {}, 5, {"FE5680A.CFG item 2 \"8388608,5\""}, {"S"}},
        FatalCase{"PortNamedLpt1", "LPT1\r\n10000000\r\n", Port::Simulator, {}, 64, {}, {}},
        FatalCase{"PortNamedCom257", "COM257\r\n10000000\r\n", Port::Simulator, {}, 64,
                  {"openDeviceLink (FE5680A.CFG item 1 \"COM257\" is not COM1 to COM256)"}, {}},
        // Quoted as read, but no control byte reaches the terminal.
        FatalCase{"PortNameWithControlBytes", "\x1b]0;\x07\r\n10000000\r\n", Port::Simulator, {},
                  64, {"openDeviceLink (FE5680A.CFG item 1 \"?]0;?\" is not COM1 to COM256)"}, {}},
        FatalCase{"PortNamedCom0", "com0\r\n10000000\r\n", Port::Simulator, {}, 64,
                  {"openDeviceLink (FE5680A.CFG item 1 \"com0\" is not COM1 to COM256)"}, {}},
        // The whole item names the port: COM1 is there, and COM1X is not it.
        FatalCase{"PortNameWithALetterAfterTheNumber", "COM1X\r\n10000000\r\n", Port::Simulator,
                  {}, 64, {"openDeviceLink (FE5680A.CFG item 1 \"COM1X\" is not COM1 to COM256)"},
                  {}},
        // A quoted item keeps its comma: line settings are no part of the name.
        FatalCase{"PortNameWithLineSettings", "\"COM1,9600\"\r\n10000000\r\n", Port::Simulator,
                  {}, 64,
                  {"openDeviceLink (FE5680A.CFG item 1 \"COM1,9600\" is not COM1 to COM256)"}, {}},
        FatalCase{"PortNameWithTwoColons", "COM1::\r\n10000000\r\n", Port::Simulator, {}, 64,
                  {"openDeviceLink (FE5680A.CFG item 1 \"COM1::\" is not COM1 to COM256)"}, {}},
        // Each error about the port names it as configured and where it led.
        FatalCase{"PortLinkToMissingPath", "COM1\r\n10000000\r\n", Port::DanglingLink, {}, 68,
                  {"COM1", "No such file or directory",
                   "openDeviceLink (COM1 -> /nonexistent/ttyUSB9: No such file or directory)"},
                  {}},
        FatalCase{"PortIsRegularFile", "COM1\r\n10000000\r\n", Port::RegularFile, {}, 68,
                  {"not a terminal", "(COM1 -> /tmp/", "/COM1: not a serial port"}, {}},
        FatalCase{"PortIsDevNull", "COM1\r\n10000000\r\n", Port::DevNull, {}, 68,
                  {"not a terminal", "(COM1 -> /dev/null: not a serial port"}, {}},
        FatalCase{"PortInUse", "com1\r\n10000000\r\n", Port::Locked, {}, 68,
                  {"in use", "(com1 -> /dev/pts/"}, {}},
        // What to check follows.
        FatalCase{"DeviceSilent", "COM1\r\n10000000\r\n", Port::Simulator, {"--fault", "silent"}, 24,
                  {"queryStatus (COM1 -> /dev/pts/", ": no answer from the device for 2 seconds)",
                   "Check that the device has power and has warmed up, the cable (transmit and receive",
                   "crossed, ground) and the port name; the line runs at 9600 baud, 8N1.",
                   "--log FILE records what came from the device, if anything."},
                  {"S"}},
        // Bytes without end, and bytes too slow for any reply to arrive.
        FatalCase{"DeviceFloods", "COM1\r\n10000000\r\n", Port::Simulator, {"--fault", "flood"}, 5,
                  {"queryStatus (COM1 -> /dev/pts/", ": reply item longer than 255 characters)"},
                  {"S"}},
        FatalCase{"DeviceDribbles", "COM1\r\n10000000\r\n", Port::Simulator,
                  {"--fault", "dribble=1900"}, 24,
                  {"queryStatus (COM1 -> /dev/pts/",
                   ": reply item not complete 5 seconds after the command)"},
                  {"S"}},
        FatalCase{"DeviceHangsUpMidReply", "COM1\r\n10000000\r\n", Port::Simulator,
                  {"--fault", "hangup-mid-reply"}, 57,
                  {"queryStatus (COM1 -> /dev/pts/", ": hang-up)"}, {"S"}},
        FatalCase{"StatusReplyTooShort", "COM1\r\n10000000\r\n", Port::Simulator,
                  {"--fault", "short-reply"}, 5, {}, {"S"}}),
    CaseName());

}  // namespace
}  // namespace e2e
