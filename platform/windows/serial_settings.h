#pragma once
// What the program asks of a COM port: its line settings, its time-outs
// and which errors mean the port has gone. Kept apart from the port's I/O
// so that the values are tested as they are handed to Windows.

#include <windows.h>

namespace platform {

/// The size of the driver's input and output buffers the program asks for
/// (SetupComm), within which the XON/XOFF limits lie.
inline constexpr DWORD kPortBufferSize = 4096;

/// A write that the port does not take within this time fails (error 57):
/// a stuck virtual or Bluetooth port must not block where Ctrl-C cannot help.
inline constexpr DWORD kWriteTimeoutMs = 2000;
/// On top of kWriteTimeoutMs per write: twice a byte's time at 9600 baud.
inline constexpr DWORD kWriteTimeoutPerByteMs = 2;

/// The DCB the device's line needs, from the one the port held: 9600 baud,
/// 8 data bits, no parity, 1 stop bit, binary, no flow control of either
/// kind, DTR up, RTS down, no error or null handling, no abort on errors.
/// The characters and limits of XON/XOFF flow control are set to valid
/// values (XON 0x11, XOFF 0x13, limits within the input buffer) rather than
/// kept: real drivers refuse a DCB whose XonChar equals its XoffChar even
/// with that flow control off. Everything else is kept as found.
DCB deviceLineSettings(const DCB& found);

/// The port's time-outs: reads wait at most `readWaitMs` in total for what
/// they ask (no interval time-out); writes at most kWriteTimeoutMs plus
/// kWriteTimeoutPerByteMs per byte.
COMMTIMEOUTS portTimeouts(DWORD readWaitMs);

/// True for the errors of a read or write on an open port after which the
/// port is gone (a USB adapter pulled out, a driver that gave up): the
/// program's hang-up.
bool isHangUpError(DWORD error);

}  // namespace platform
