#include "link/hints.h"

#include <gtest/gtest.h>

namespace devicelink {
namespace {

// What a "Permission denied" tells the user, by how the device's group stands.
TEST(Hints, PermissionDeniedSaysWhichGroupAndHowToJoinIt) {
  struct Case {
    platform::DeviceAccess access;
    const char* hint;
  } cases[] = {
      {{"dialout", true, false, false, false},
       "The group dialout may use /dev/ttyUSB0; to join it:\n"
       "  sudo usermod -aG dialout $USER\n"
       "then log out and in again (a group counts from the next login)."},
      {{"uucp", true, false, false, false},
       "The group uucp may use /dev/ttyUSB0; to join it:\n"
       "  sudo usermod -aG uucp $USER\n"
       "then log out and in again (a group counts from the next login)."},
      // Joined, but this login started before.
      {{"dialout", true, false, false, true},
       "You joined the group dialout after this login began:\nlog out and in again to use /dev/ttyUSB0."},
      {{"dialout", true, false, true, true},
       "The group dialout may use /dev/ttyUSB0 and this login has it:\ncheck its mode and ACL (ls -l /dev/ttyUSB0)."},
      // Joining would not help: the group may not read and write, or it is root's.
      {{"dialout", false, false, false, false},
       "Only its owner may use /dev/ttyUSB0: a udev rule can give it a group\nsuch as dialout (see udev(7))."},
      {{"root", true, true, false, false},
       "Only root's group may use /dev/ttyUSB0: a udev rule can give it a group\nsuch as dialout (see udev(7))."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(permissionHint("/dev/ttyUSB0", c.access), c.hint) << c.access.group;
  }
}

// A port in use or locked names who has it and what to do: end that
// program, or remove a lock file whose PID has been reused.
TEST(Hints, PortInUseNamesTheProgramAndWhatToDo) {
  EXPECT_EQ(inUseHint({4242, "minicom", ""}),
            "Process 4242 (minicom) has the port open: end that program first,\nor name another port.");
  EXPECT_EQ(inUseHint({4242, "minicom", "/var/lock/LCK..ttyUSB0"}),
            "Process 4242 (minicom) holds the lock file /var/lock/LCK..ttyUSB0:\n"
            "end that program first. If that process does not use the port (its\n"
            "number was reused after a crash), remove the lock file.");
  EXPECT_TRUE(inUseHint({4242, "", "/var/lock/LCK..ttyUSB0"}).starts_with("Process 4242 holds the lock file "));
}

}  // namespace
}  // namespace devicelink
