#pragma once
// Standard input, output and error made safe to rely on, first thing.

namespace platform {

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
/// no file or port opened later can take its number and be read as the
/// keyboard or written as the screen; and ignores SIGPIPE, so that a screen
/// that went away (a pipe whose reader ended) fails the write with EPIPE
/// instead of killing the program with the terminal still raw. False when a
/// closed descriptor could not be filled.
bool prepareStandardDescriptors();

}  // namespace platform
