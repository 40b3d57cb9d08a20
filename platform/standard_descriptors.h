#pragma once
// Standard input, output and error made safe to rely on, first thing.

namespace platform {

/// Opens the null device (POSIX /dev/null, Windows NUL) on each of
/// descriptors 0, 1 and 2 that is closed, so that no file or port opened
/// later can take its number and be read as the keyboard or written as the
/// screen; and makes a screen that went away (a pipe whose reader ended)
/// fail the write instead of ending the program with the terminal still raw
/// (POSIX: SIGPIPE ignored; Windows does so already). Windows also puts the
/// three in binary mode, so that their bytes are those of POSIX: "\n" ends
/// a line of output and no byte of a piped key script is changed or taken as
/// its end. False when a closed descriptor could not be filled.
bool prepareStandardDescriptors();

}  // namespace platform
