#include "platform/windows/serial_settings.h"

namespace platform {

DCB deviceLineSettings(const DCB& found) {
  DCB dcb = found;
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = CBR_9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  // XOFF would go out with a quarter of the buffer left, XON once three
  // quarters are free again; unused with fInX off, but checked by drivers.
  dcb.XonLim = static_cast<WORD>(kPortBufferSize / 4);
  dcb.XoffLim = static_cast<WORD>(kPortBufferSize / 4);
  dcb.ErrorChar = 0;
  dcb.EofChar = 0;
  dcb.EvtChar = 0;
  return dcb;
}

COMMTIMEOUTS portTimeouts(DWORD readWaitMs) {
  // A plain total time-out, no interval time-out: the form every driver
  // (and Wine) keeps to the letter.
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = 0;
  t.ReadTotalTimeoutMultiplier = 0;
  t.ReadTotalTimeoutConstant = readWaitMs;
  t.WriteTotalTimeoutMultiplier = kWriteTimeoutPerByteMs;
  t.WriteTotalTimeoutConstant = kWriteTimeoutMs;
  return t;
}

bool isHangUpError(DWORD error) {
  switch (error) {
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_INVALID_HANDLE:
    // What usbser.sys and the FTDI and Prolific drivers give for a port
    // whose adapter was pulled out while it was open.
    case ERROR_ACCESS_DENIED:
    case ERROR_OPERATION_ABORTED:
      return true;
    default:
      return false;
  }
}

}  // namespace platform
