#pragma once
// Standard input, output and error made safe to rely on, first thing.

namespace sim {

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
/// the terminal, the log or the EEPROM file opened later cannot take its
/// number: what is printed on standard output would otherwise reach the
/// program as if the device had sent it, or land in the log. False when a
/// closed descriptor could not be filled.
bool fillStandardDescriptors();

}  // namespace sim
