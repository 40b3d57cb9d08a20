#include "platform/windows/serial_settings.h"

#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

/// A DCB as a driver may report it: flow control on, odd characters, the
/// XON and XOFF characters alike (which Wine accepts and real drivers
/// refuse to be given back), limits beyond any buffer.
DCB oddlyFound() {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = CBR_115200;
  dcb.ByteSize = 7;
  dcb.Parity = EVENPARITY;
  dcb.StopBits = TWOSTOPBITS;
  dcb.fParity = TRUE;
  dcb.fOutxCtsFlow = TRUE;
  dcb.fOutxDsrFlow = TRUE;
  dcb.fDsrSensitivity = TRUE;
  dcb.fTXContinueOnXoff = FALSE;
  dcb.fOutX = TRUE;
  dcb.fInX = TRUE;
  dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
  dcb.fRtsControl = RTS_CONTROL_TOGGLE;
  dcb.fErrorChar = TRUE;
  dcb.fNull = TRUE;
  dcb.fAbortOnError = TRUE;
  dcb.XonChar = 0;
  dcb.XoffChar = 0;
  dcb.XonLim = 0xFFFF;
  dcb.XoffLim = 0xFFFF;
  dcb.ErrorChar = '?';
  dcb.EofChar = 0x1A;
  dcb.EvtChar = '\n';
  return dcb;
}

TEST(PortSettings, TheDeviceLineWhateverThePortHeld) {
  const DCB dcb = deviceLineSettings(oddlyFound());
  EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
  EXPECT_EQ(dcb.BaudRate, static_cast<DWORD>(CBR_9600));
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_EQ(dcb.fBinary, 1u);
  EXPECT_EQ(dcb.fParity, 0u);
  // No flow control of either kind; DTR up, RTS down, as the cable wants.
  EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
  EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
  EXPECT_EQ(dcb.fDsrSensitivity, 0u);
  EXPECT_EQ(dcb.fOutX, 0u);
  EXPECT_EQ(dcb.fInX, 0u);
  EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
  EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
  // No byte is replaced, dropped or taken as an event or an end.
  EXPECT_EQ(dcb.fErrorChar, 0u);
  EXPECT_EQ(dcb.fNull, 0u);
  EXPECT_EQ(dcb.fAbortOnError, 0u);
  EXPECT_EQ(dcb.ErrorChar, 0);
  EXPECT_EQ(dcb.EofChar, 0);
  EXPECT_EQ(dcb.EvtChar, 0);
}

// What real drivers check even with XON/XOFF off: two distinct characters,
// the usual ones, and limits that fit the buffer asked for.
TEST(PortSettings, XonXoffCharactersAndLimitsAreValid) {
  for (const DCB& found : {oddlyFound(), DCB{}}) {
    const DCB dcb = deviceLineSettings(found);
    EXPECT_EQ(dcb.XonChar, 0x11);
    EXPECT_EQ(dcb.XoffChar, 0x13);
    EXPECT_GT(dcb.XonLim, 0);
    EXPECT_GT(dcb.XoffLim, 0);
    EXPECT_LE(static_cast<DWORD>(dcb.XonLim) + dcb.XoffLim, kPortBufferSize);
  }
}

// Every write has a time limit: without one, a port that takes nothing
// blocks the program where Ctrl-C cannot reach it.
TEST(PortSettings, WritesEndWithinTheirTimeOutAndReadsWaitAsAsked) {
  for (const DWORD wait : {DWORD{0}, DWORD{2000}, DWORD{MAXDWORD - 1}}) {
    const COMMTIMEOUTS t = portTimeouts(wait);
    EXPECT_EQ(t.ReadIntervalTimeout, 0u);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, wait);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, kWriteTimeoutMs);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, kWriteTimeoutPerByteMs);
  }
}

// An adapter pulled out while the port is open gives these errors on reads
// and writes: the hang-up (error 57). Others are errors in their own words.
TEST(PortSettings, ThePortGoneIsAHangUp) {
  for (const DWORD gone : {ERROR_ACCESS_DENIED, ERROR_OPERATION_ABORTED, ERROR_DEVICE_REMOVED,
                           ERROR_DEV_NOT_EXIST, ERROR_BAD_COMMAND, ERROR_GEN_FAILURE,
                           ERROR_INVALID_HANDLE}) {
    EXPECT_TRUE(isHangUpError(gone)) << gone;
  }
  for (const DWORD other : {DWORD{ERROR_SUCCESS}, DWORD{ERROR_INVALID_PARAMETER},
                            DWORD{ERROR_NOT_ENOUGH_MEMORY}, DWORD{ERROR_IO_PENDING}}) {
    EXPECT_FALSE(isHangUpError(other)) << other;
  }
}

}  // namespace
}  // namespace platform
