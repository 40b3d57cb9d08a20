// COM ports on Windows. What needs a port with a device behind it runs in
// the smoke tests against the simulator (tests/windows_smoke_test.cpp);
// DTR, RTS and a hang-up cannot be watched under Wine and are tested on
// Linux only (platform/posix/serial_port_test.cpp).

#include "platform/serial_port.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/windows/test_files.h"

namespace platform {
namespace {

TEST(WindowsSerialPort, ConfiguredNamesAreTheMachinesComPorts) {
  EXPECT_EQ(serialPortPath("COM1"), "\\\\.\\COM1");
  EXPECT_EQ(serialPortPath("com4"), "\\\\.\\COM4");
  EXPECT_EQ(serialPortPath("Com2"), "\\\\.\\COM2");
  // USB adapters: COM5 and up, COM10 and up only in the device namespace.
  EXPECT_EQ(serialPortPath("COM5"), "\\\\.\\COM5");
  EXPECT_EQ(serialPortPath("com12"), "\\\\.\\COM12");
  EXPECT_EQ(serialPortPath("COM256"), "\\\\.\\COM256");
  for (const char* other : {"COM0", "COM257", "COM01", "COM1X", "COM1:", "LPT1", "COM", "", "CON1"}) {
    EXPECT_EQ(serialPortPath(other), std::nullopt) << other;
  }
}

// A port that is not there fails with the name as given and Windows' words.
TEST(WindowsSerialPort, APortThatIsNotThereIsRefusedInWords) {
  OpenResult opened = openSerialPort("COM77");
  EXPECT_FALSE(opened.port);
  ASSERT_TRUE(opened.reason.starts_with("COM77: ")) << opened.reason;
  EXPECT_GT(opened.reason.size(), std::string("COM77: ").size());
  EXPECT_EQ(opened.failure, OpenFailure::NotFound);
}

// A regular file is not a port, by whatever name it is given.
TEST(WindowsSerialPort, AFileIsNotAPort) {
  testing::TempDirectory dir;
  dir.write("port.txt", "x");
  const std::string path = "\\\\?\\" + dir.file("port.txt");
  OpenResult opened = openSerialPort(path);
  EXPECT_FALSE(opened.port);
  EXPECT_EQ(opened.reason, path + ": not a serial port (not a character device)");
  EXPECT_EQ(opened.failure, OpenFailure::NotAPort);
  EXPECT_EQ(dir.read("port.txt"), "x");
}

}  // namespace
}  // namespace platform
