#pragma once
// The kernel's files about processes (Linux: /proc/PID/stat), which may
// vanish at any moment: read whole in one read, and split as the kernel
// writes them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The file's first 4 KiB; empty when it cannot be opened or read (a
/// process that has just ended, a file of another user's).
std::string readSmallFile(const std::string& path);
/// The same for `name` relative to the open directory `directory` (openat):
/// a process's files without building their paths.
std::string readSmallFileAt(int directory, const char* name);

/// A stat line, "pid (command) state ppid pgrp session tty_nr ...".
struct ProcessStat {
  /// The process's name; it may hold blanks and parentheses itself, so it
  /// runs to the line's last ')'.
  std::string command;
  /// The fields after the name, from the state (field 3) on: fields[0] is
  /// field 3, fields[19] the start time (field 22).
  std::vector<std::string> fields;
};

/// nullopt when `text` holds no "(name)". At most `fieldLimit` fields are
/// kept: a pass over every process needs only the first few.
std::optional<ProcessStat> parseProcessStat(std::string_view text,
                                            std::size_t fieldLimit = static_cast<std::size_t>(-1));

}  // namespace platform
