#pragma once
// The device's EEPROM copy, kept in a small text file so that a restarted
// simulator comes back with what "E" stored.
//
// File layout, one field a line:
//   fe5680a-sim eeprom 1
//   reference <micro-hertz, decimal>
//   word <8 hex digits>
//   serial <the 8 serial bytes as 16 hex digits>
// The serial field is hex-coded because it may hold any byte but CR and LF.

#include <optional>
#include <string>
#include <string_view>

#include "sim/device.h"

namespace sim {

std::string encodeEeprom(const DeviceState& state);

/// nullopt, with the reason in `why`, unless `text` is exactly what
/// encodeEeprom writes for some valid state (a missing final LF is allowed).
std::optional<DeviceState> decodeEeprom(std::string_view text, std::string& why);

struct EepromLoad {
  enum class Kind { Missing, Loaded, Failed };
  Kind kind = Kind::Missing;
  DeviceState state;   ///< for Loaded
  std::string reason;  ///< for Failed: path and cause
};

/// Missing when no file is at `path`; Failed when it cannot be read or is
/// not an EEPROM file.
EepromLoad loadEeprom(const std::string& path);

/// Writes a temporary file beside `path` and renames it over `path`, so a
/// reader sees the old or the new content, never a part. When `path` is a
/// symbolic link, the file it leads to (existing or not) is the one written,
/// its temporary file beside it, and the link stays. False, with the reason
/// in `why`, on any failure; the temporary file is then removed.
bool saveEeprom(const std::string& path, const DeviceState& state, std::string& why);

}  // namespace sim
