// The port item 1 of the configuration file names, and what item 2 must be
// before its frequency may reach the device.

#include "link/startup.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "link/link_test_support.h"
#include "platform/serial_port.h"

namespace devicelink {
namespace {

TEST(StartupFrequency, IsANumberTextReadWholeThenAUnitOrARemark) {
  struct Case {
    std::string item;
    std::optional<double> frequency;
  };
  const Case cases[] = {
      {"10000000", 10000000.0},
      {"10000000Hz", 10000000.0},
      {"10000000hZ", 10000000.0},
      {"10000000.5 hz", 10000000.5},
      {"10000000 Hz", 10000000.0},
      {"10000000 ", 10000000.0},
      {"10000000Hz  the lab's standard", 10000000.0},
      {"10000000 was 5 MHz", 10000000.0},
      {"  8388608", 8388608.0},
      {"1e7", 10000000.0},
      {"&H800000", 8388608.0},
      {"-5", -5.0},  // refused later, by the frequency command's range
      // No frequency: nothing may be sent for these.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"keep", std::nullopt},
      {"ten", std::nullopt},
      {"10MHz", std::nullopt},
      // A remark is anything but another unit.
      {"10 MHz", std::nullopt},
      {"10  khz", std::nullopt},
      {"10000000Hz GHz", std::nullopt},
      {"10 for MHz", 10.0},
      {"1O000000", std::nullopt},
      {"10000000H", std::nullopt},
      {"10000000Hzz", std::nullopt},
      {"10000000Hz,", std::nullopt},
      {"10000000\x1a", std::nullopt},
      {"1E", std::nullopt},
      {"&H", std::nullopt},
      {"Hz", std::nullopt},
      {"10,000,000", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(startupFrequencyOf(c.item), c.frequency) << '"' << c.item << '"';
  }
}

// A port name is quoted as read, but no byte of it outside printable ASCII
// reaches the screen.
TEST_F(LinkTest, PortNameIsQuotedWithoutItsControlBytes) {
  try {
    openDeviceLink(session, "\x1b]0;\x07\x9b", "FE5680A.CFG item 1");
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 64);
  }
  EXPECT_EQ(screen.lines().back(),
            "{FG 7 BG 0}Error 64 at pgm-ctr: openDeviceLink (FE5680A.CFG item 1 \"?]0;??\" is not "
            "COM1 to COM256)");
}

// One check decides what names a port: the whole item, "COM" in any case
// and the number 1 to 256, then only blanks or one colon. Any other item,
// in whatever way it is wrong, is error 64 naming it; a name that passes
// gets to the opening. There a dangling link of the port's name in the
// current directory stands for the port, so no real one is touched; COM1
// is one of them, so that COM12 read as COM1 would show.
TEST(OpenDeviceLink, OnlyWholeComNamesGetPastTheNameCheck) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::path dir;
  for (int attempt = 0; dir.empty(); ++attempt) {
    const std::filesystem::path candidate = std::filesystem::temp_directory_path() /
        ("ports-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
         std::to_string(attempt));
    if (std::filesystem::create_directory(candidate)) dir = candidate;
  }
  std::filesystem::current_path(dir);
  for (const char* port : {"COM1", "COM2", "COM3", "COM4", "COM12", "COM200", "COM256"}) {
    std::error_code made;
    std::filesystem::create_symlink(std::string("missing-") + port, port, made);
    // Where COM ports are the system's own (Windows), no link can stand for
    // them, and the test must not open a real one.
    if (made || platform::serialPortPath(port) != std::string("./") + port) {
      std::filesystem::current_path(before);
      std::filesystem::remove_all(dir);
      GTEST_SKIP() << port << " is the system's own port here, not a link in the current directory";
    }
  }
  struct Case {
    std::string item;
    int status;
    std::string message;
  };
  const std::string notAPort = "\" is not COM1 to COM256";
  const Case cases[] = {
      {"COM1", 68, "COM1 -> ./missing-COM1: "},
      {"com2", 68, "com2 -> ./missing-COM2: "},
      {"CoM3    ", 68, "CoM3 -> ./missing-COM3: "},
      {"COM4:", 68, "COM4 -> ./missing-COM4: "},
      {"cOM4:   ", 68, "cOM4 -> ./missing-COM4: "},
      {"COM12", 68, "COM12 -> ./missing-COM12: "},
      {"COM200 ", 68, "COM200 -> ./missing-COM200: "},
      {"com256", 68, "com256 -> ./missing-COM256: "},
      {"COM12X", 64, "FE5680A.CFG item 1 \"COM12X" + notAPort},
      {"COM1X", 64, "FE5680A.CFG item 1 \"COM1X" + notAPort},
      {"COM1x   ", 64, "FE5680A.CFG item 1 \"COM1x   " + notAPort},
      {"COM1   x", 64, "FE5680A.CFG item 1 \"COM1   x" + notAPort},
      {"COM1::", 64, "FE5680A.CFG item 1 \"COM1::" + notAPort},
      {"COM1 :", 64, "FE5680A.CFG item 1 \"COM1 :" + notAPort},
      {"COM1:x", 64, "FE5680A.CFG item 1 \"COM1:x" + notAPort},
      {" COM1", 64, "FE5680A.CFG item 1 \" COM1" + notAPort},
      {"COM5.1", 64, "FE5680A.CFG item 1 \"COM5.1" + notAPort},
      {"COM257", 64, "FE5680A.CFG item 1 \"COM257" + notAPort},
      {"COM1000", 64, "FE5680A.CFG item 1 \"COM1000" + notAPort},
      {"COM0", 64, "FE5680A.CFG item 1 \"COM0" + notAPort},
      {"COM01", 64, "FE5680A.CFG item 1 \"COM01" + notAPort},
      {"LPT1", 64, "FE5680A.CFG item 1 \"LPT1" + notAPort},
      {"CO1", 64, "FE5680A.CFG item 1 \"CO1" + notAPort},
      {"COM", 64, "FE5680A.CFG item 1 \"COM" + notAPort},
      {"COM:", 64, "FE5680A.CFG item 1 \"COM:" + notAPort},
      {"    ", 64, "FE5680A.CFG item 1 \"    " + notAPort},
      {"", 64, "FE5680A.CFG item 1 \"" + notAPort},
  };
  for (const Case& c : cases) {
    platform::FakeConsole screen;
    EntryConsoleAdapter entryConsole(screen);
    numentry::NumberEntry entry(entryConsole);
    Session session(screen, entryConsole, entry);
    try {
      openDeviceLink(session, c.item, "FE5680A.CFG item 1");
      ADD_FAILURE() << "\"" << c.item << "\" opened";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, c.status) << "\"" << c.item << "\"";
    }
    EXPECT_NE(screen.transcript().find("openDeviceLink (" + c.message), std::string::npos)
        << "\"" << c.item << "\": " << screen.transcript();
  }
  std::filesystem::current_path(before);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace devicelink
