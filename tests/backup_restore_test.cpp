// backup and restore end to end: the device's reference, word and serial
// field into one JSON object and back, byte for byte, each step of the
// restore checked by the status after it, and nothing sent for a file that
// is no backup. The simulator's log shows every line.

#include <string>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

class BackupRestore : public EndToEnd {
 protected:
  /// The log from line `from` on.
  std::vector<std::string> logSince(std::size_t from) const {
    const std::vector<std::string> log = simLog();
    if (from >= log.size()) return {};
    return {log.begin() + static_cast<std::ptrdiff_t>(from), log.end()};
  }
  /// A backup's object without its time, which differs between runs.
  static std::string withoutTime(const std::string& object) {
    const std::size_t end = object.find("\",\"reference_hz\"");
    return end == std::string::npos ? object : object.substr(end);
  }
};

struct RoundTrip {
  const char* name;
  std::vector<std::string> simOptions;
  std::string object;       ///< what backup writes, from ","reference_hz" on
  std::string serialSent;   ///< the serial field as the simulator logs it
  std::string statusLine;   ///< what restore prints
};

class BackupRoundTrips : public BackupRestore, public ::testing::WithParamInterface<RoundTrip> {};

// The device changed after the backup in every value; the restore gives it
// back its very bytes: a quote, a backslash, blanks, bytes above 127, no
// field at all.
TEST_P(BackupRoundTrips, RestoreGivesTheDeviceItsBytesBack) {
  const RoundTrip& c = GetParam();
  std::vector<std::string> options = {"--word", "1234ABCD", "--reference", "50255055.46875"};
  options.insert(options.end(), c.simOptions.begin(), c.simOptions.end());
  writeConfig();
  ASSERT_TRUE(startSimulator(options));

  const CommandResult backup = runCommand({"backup", "backup.json"});
  ASSERT_EQ(backup.status, ExitStatus::exited(0)) << backup.err;
  EXPECT_EQ(backup.out, "");
  EXPECT_EQ(backup.err, "");
  const std::string object = dir_.read("backup.json");
  EXPECT_TRUE(object.starts_with("{\"time\":\"")) << object;
  EXPECT_EQ(withoutTime(object), c.object);
  EXPECT_EQ(simLog(), std::vector<std::string>{"S"});
  // To stdout, the same object.
  const CommandResult toStdout = runCommand({"backup"});
  EXPECT_EQ(toStdout.status, ExitStatus::exited(0));
  EXPECT_EQ(withoutTime(toStdout.out), c.object);

  ASSERT_EQ(runCommand({"ref", "50255000"}).status, ExitStatus::exited(0));
  ASSERT_EQ(runCommand({"serial", "X"}).status, ExitStatus::exited(0));
  ASSERT_EQ(runCommand({"set", "10e6"}).status, ExitStatus::exited(0));
  const std::size_t before = simLog().size();

  const CommandResult restore = runCommand({"restore", "backup.json"});
  EXPECT_EQ(restore.status, ExitStatus::exited(0)) << restore.err;
  EXPECT_EQ(restore.err, "");
  EXPECT_EQ(restore.out, c.statusLine);
  EXPECT_EQ(logSince(before), (std::vector<std::string>{"S", "R=50255055.468750", "S", "F=32F0B146" + c.serialSent,
                                                        "S", "F=1234ABCD" + c.serialSent, "S"}));
  // A backup now is the one from before.
  const CommandResult again = runCommand({"backup", "-"});
  EXPECT_EQ(withoutTime(again.out), c.object);
}

INSTANTIATE_TEST_SUITE_P(
    Serials, BackupRoundTrips,
    ::testing::Values(
        RoundTrip{"QuoteAndBackslash",
                  {"--serial", "A\"B\\C"},
                  "\",\"reference_hz\":50255055.46875,\"word\":\"1234ABCD\",\"serial\":\"A\\\"B\\\\C   \"}\n",
                  "A\"B\\\\C   ",
                  "R=50255055.468750Hz F=1234ABCDA\"B\\C            3573948.432791 Hz 1234ABCD hex\n"},
        RoundTrip{"Blanks",
                  {"--serial", " LAB 7"},
                  "\",\"reference_hz\":50255055.46875,\"word\":\"1234ABCD\",\"serial\":\" LAB 7  \"}\n",
                  " LAB 7  ",
                  "R=50255055.468750Hz F=1234ABCD LAB 7           3573948.432791 Hz 1234ABCD hex\n"},
        RoundTrip{"BytesAbove127",
                  {"--serial", "caf\xc3\xa9\xff"},
                  "\",\"reference_hz\":50255055.46875,\"word\":\"1234ABCD\",\"serial\":\"caf\\u00c3\\u00a9\\u00ff  \"}\n",
                  "caf\\xc3\\xa9\\xff  ",
                  "R=50255055.468750Hz F=1234ABCDcaf???           3573948.432791 Hz 1234ABCD hex\n"},
        RoundTrip{"ControlBytes",
                  {"--serial", "A\x01\x1b\x7f"},
                  "\",\"reference_hz\":50255055.46875,\"word\":\"1234ABCD\",\"serial\":\"A\\u0001\\u001b\\u007f    \"}\n",
                  "A\\x01\\x1b\\x7f    ",
                  "R=50255055.468750Hz F=1234ABCDA???             3573948.432791 Hz 1234ABCD hex\n"},
        RoundTrip{"NoField",
                  {"--no-serial"},
                  "\",\"reference_hz\":50255055.46875,\"word\":\"1234ABCD\",\"serial\":\"\"}\n",
                  "",
                  "R=50255055.468750Hz F=1234ABCD         3573948.432791 Hz 1234ABCD hex\n"}),
    CaseName());

// From standard input, and --dry-run: the status query, then the three
// lines on stdout, nothing more sent.
TEST_F(BackupRestore, RestoreFromStandardInputAndItsDryRun) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  dir_.write("backup.json",
             "{\"time\":\"2027-01-02T00:00:00.000Z\",\"reference_hz\":50255010.5,\"word\":\"2ABB5362\","
             "\"serial\":\"Q\\\"\\u00e9LAB78\"}\n");
  std::string program = "'";
  program += programPath() + "'";
  const CommandResult dry = runCommand({"-c", program + " --dry-run restore - <backup.json"}, 10s, "/bin/bash");
  EXPECT_EQ(dry.status, ExitStatus::exited(0)) << dry.err;
  EXPECT_EQ(dry.out, "R=50255010.500000\nF=32F0B146Q\"?LAB78\nF=2ABB5362Q\"?LAB78\n");
  EXPECT_EQ(simLog(), std::vector<std::string>{"S"});
  const CommandResult json = runCommand({"--json", "--dry-run", "restore", "backup.json"});
  EXPECT_EQ(json.out,
            "{\"would_send\":\"R=50255010.500000\"}\n{\"would_send\":\"F=32F0B146Q\\\"\\u00e9LAB78\"}\n"
            "{\"would_send\":\"F=2ABB5362Q\\\"\\u00e9LAB78\"}\n");

  const CommandResult restore = runCommand({"-c", program + " --json restore - <backup.json"}, 10s, "/bin/bash");
  EXPECT_EQ(restore.status, ExitStatus::exited(0)) << restore.err;
  EXPECT_NE(restore.out.find("\"word\":\"2ABB5362\",\"serial\":\"Q\\\"\\u00e9LAB78\""), std::string::npos)
      << restore.out;
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "S", "S", "R=50255010.500000", "S", "F=32F0B146Q\"\\xe9LAB78",
                                                "S", "F=2ABB5362Q\"\\xe9LAB78", "S"}));
}

// Each step is checked by the status after it: a serial field the device
// shows otherwise (this one pads it to 8 with blanks) stops the restore
// before the word goes out.
TEST_F(BackupRestore, RestoreStopsAtTheStepTheDeviceDoesNotShow) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  dir_.write("backup.json", "{\"time\":\"t\",\"reference_hz\":50255000,\"word\":\"2ABB5362\",\"serial\":\"LAB\"}");
  const CommandResult restore = runCommand({"restore", "backup.json"});
  EXPECT_EQ(restore.status, ExitStatus::exited(1));
  EXPECT_EQ(restore.out, "");
  EXPECT_EQ(restore.err,
            "restore stopped after F=32F0B146LAB: the device reports the serial field \"LAB     \" (the backup's: "
            "\"LAB\"); nothing more sent\n");
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "R=50255000.000000", "S", "F=32F0B146LAB", "S"}));
}

// A restore is done only when the device shows the backup: a device that
// reports another word than it took (--report-offset) gets each line once,
// and the run ends with status 1 naming what differs.
TEST_F(BackupRestore, RestoreThatTheDeviceDoesNotShowIsNoSuccess) {
  writeConfig();
  ASSERT_TRUE(startSimulator({"--report-offset", "1"}));
  dir_.write("backup.json", "{\"time\":\"t\",\"reference_hz\":50255000,\"word\":\"2ABB5362\",\"serial\":\"SN000001\"}");
  const CommandResult restore = runCommand({"restore", "backup.json"});
  EXPECT_EQ(restore.status, ExitStatus::exited(1));
  EXPECT_EQ(restore.out, "");
  EXPECT_EQ(restore.err,
            "restore: after the last step the device reports the word \"2ABB5363\" (the backup's: \"2ABB5362\")\n");
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "R=50255000.000000", "S", "F=32F0B147SN000001", "S",
                                                "F=2ABB5362SN000001", "S"}));
}

// What is no backup, or holds what the device cannot take, is refused
// naming the file and the value before anything is opened or sent.
TEST_F(BackupRestore, FileThatIsNoBackupSendsNothing) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  struct Case {
    std::string content;
    std::string err;
  };
  const std::string head = "{\"time\":\"t\",\"reference_hz\":50255000,";
  const Case cases[] = {
      {"", "restore: backup.json: not a backup: it does not start with '{' (at byte 1) (nothing sent)\n"},
      {"R=50255000.000000Hz F=32F0B146SN000001\n",
       "restore: backup.json: not a backup: it does not start with '{' (at byte 1) (nothing sent)\n"},
      {head + "\"word\":\"32F0B146\"}", "restore: backup.json: not a backup: the member \"serial\" is missing (nothing sent)\n"},
      {"{\"time\":\"t\",\"reference_hz\":50255200,\"word\":\"32F0B146\",\"serial\":\"\"}",
       "restore: backup.json: \"reference_hz\" 50255200 is outside 50255000 to 50255100 Hz (nothing sent)\n"},
      {head + "\"word\":\"80000000\",\"serial\":\"\"}",
       "restore: backup.json: \"word\" \"80000000\" is not 8 digits 0-9 and A-F from 00000000 to 7FFFFFFF (nothing "
       "sent)\n"},
      {head + "\"word\":\"32F0B146\",\"serial\":\"A,B\"}",
       "restore: backup.json: \"serial\" \"A,B\" is longer than 8 bytes or holds a comma, tab or line end, which the "
       "device's status cannot carry (nothing sent)\n"},
      {head + "\"word\":\"32F0B146\",\"serial\":\"\\r\\nS\"}",
       "restore: backup.json: \"serial\" \"\\u000d\\u000aS\" is longer than 8 bytes or holds a comma, tab or line "
       "end, which the device's status cannot carry (nothing sent)\n"},
  };
  for (const Case& c : cases) {
    dir_.write("backup.json", c.content);
    const CommandResult restore = runCommand({"--log", "s.log", "restore", "backup.json"});
    EXPECT_EQ(restore.status, ExitStatus::exited(1)) << c.content;
    EXPECT_EQ(restore.out, "");
    EXPECT_EQ(restore.err, c.err);
    EXPECT_FALSE(dir_.exists("s.log"));
  }
  const CommandResult missing = runCommand({"restore", "missing.json"});
  EXPECT_EQ(missing.status, ExitStatus::exited(1));
  EXPECT_EQ(missing.err, "restore: missing.json: No such file or directory (nothing sent)\n");
  const CommandResult directory = runCommand({"restore", "."});
  EXPECT_EQ(directory.err, "restore: .: not a regular file (a directory) (nothing sent)\n");
  EXPECT_EQ(simLog(), std::vector<std::string>{});
}

// A backup is written whole or not at all, and only of what a restore can
// give back.
TEST_F(BackupRestore, BackupIsWholeOrNone) {
  writeConfig();
  ASSERT_TRUE(startSimulator({"--reference", "50254000"}));
  dir_.write("backup.json", "earlier");
  const CommandResult outside = runCommand({"backup", "backup.json"});
  EXPECT_EQ(outside.status, ExitStatus::exited(1));
  EXPECT_EQ(outside.err,
            "backup: no backup written: a restore could not give the device back what it reports: \"reference_hz\" "
            "50254000 is outside 50255000 to 50255100 Hz\n");
  EXPECT_EQ(dir_.read("backup.json"), "earlier");
  EXPECT_EQ(simLog(), std::vector<std::string>{"S"});
}

TEST_F(BackupRestore, BackupRefusesWhatIsNoFileAndKeepsTheOldOne) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  dir_.write("backup.json", "earlier");
  const CommandResult directory = runCommand({"backup", "."});
  EXPECT_EQ(directory.status, ExitStatus::exited(1));
  EXPECT_EQ(directory.err, "backup: .: not a regular file (a directory) (no backup written)\n");
  const CommandResult device = runCommand({"backup", "/dev/null"});
  EXPECT_EQ(device.err, "backup: /dev/null: not a regular file (a character device) (no backup written)\n");
  const CommandResult missing = runCommand({"backup", "no/such/dir.json"});
  EXPECT_EQ(missing.err, "backup: no/such/dir.json: No such file or directory (no backup written)\n");
  EXPECT_EQ(dir_.read("backup.json"), "earlier");
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "S", "S"}));
}

}  // namespace
}  // namespace e2e
