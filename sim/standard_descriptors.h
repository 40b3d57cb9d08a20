#pragma once
// Standard input, output and error made safe to rely on, first thing.

namespace sim {

/// What fillStandardDescriptors found.
struct StandardDescriptors {
  bool filled = false;         ///< false: a closed descriptor could not be filled
  bool outputWasClosed = false;  ///< descriptor 1 was closed (now /dev/null)
};

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
/// the terminal, the log or the EEPROM file opened later cannot take its
/// number: what is printed on standard output would otherwise reach the
/// program as if the device had sent it, or land in the log. Says whether
/// standard output was closed, which nothing can tell once it is filled.
StandardDescriptors fillStandardDescriptors();

}  // namespace sim
