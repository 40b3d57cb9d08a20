/*
 * Chooses and joins the remedy text for errors the user can mend, from facts the caller has
 * already gathered. Neither the device nor the lock file is looked at here: a wrong flag in the
 * access or holder record gives wrong advice. fatalError cuts such a text at each "\n" and writes
 * it line by line.
 */
#include "link/hints.h"

#include "platform/system_names.h"

namespace devicelink {

std::string permissionHint(std::string_view device, const platform::DeviceAccess& access) {
  const std::string path(device);
  const std::string& group = access.group;
  // Joining the group would not help, or would mean joining root's.
  const std::string udev = ": a udev rule can give it a group\nsuch as dialout (see udev(7)).";
  // The order of these tests matters, as each answer relies on the earlier ones having failed.
  // Root's group goes before membership, or the user would be told to join it.
  if (!access.groupMayReadWrite) return "Only its owner may use " + path + udev;
  if (access.rootGroup) return "Only root's group may use " + path + udev;
  if (access.processHasGroup) {
    return "The group " + group + " may use " + path + " and this login has it:\ncheck its mode and ACL (ls -l " +
           path + ").";
  }
  // Tested after processHasGroup: with both set, logging in again would change nothing.
  if (access.userListed) {
    return "You joined the group " + group + " after this login began:\nlog out and in again to use " + path + ".";
  }
  return "The group " + group + " may use " + path + "; to join it:\n  sudo usermod -aG " + group +
         " $USER\nthen log out and in again (a group counts from the next login).";
}

std::string noConfigurationHint(bool commandMode) {
  // Four lines at most: below the title screen the interactive program has
  // room for those and the error line.
  if (commandMode) {
    return "Name the port with --port (e.g. --port " + std::string(platform::examplePortName()) +
           "), or a configuration file with --config FILE.\n"
           "A configuration file holds the port and then the frequency in Hz, for example:\n"
           "  COM1\n"
           "  10000000";
  }
  return "Start where FE5680A.CFG is, or name the file with --config FILE; it holds the\n"
         "port (or --port names it) and then the frequency in Hz to set, for example:\n"
         "  COM1\n"
         "  10000000";
}

std::string inUseHint(const platform::PortHolder& holder) {
  // Without a program name the PID stands alone, as in "Process 4242 holds the lock file ...".
  const std::string process =
      "Process " + std::to_string(holder.pid) + (holder.program.empty() ? "" : " (" + holder.program + ")");
  if (holder.lockFile.empty()) return process + " has the port open: end that program first,\nor name another port.";
  return process + " holds the lock file " + holder.lockFile +
         ":\nend that program first. If that process does not use the port (its\n"
         "number was reused after a crash), remove the lock file.";
}

}  // namespace devicelink
