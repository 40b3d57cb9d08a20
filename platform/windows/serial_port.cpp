#include "platform/serial_port.h"

#include <windows.h>

#include "platform/buffered_serial_port.h"
#include "platform/windows/serial_settings.h"
#include "platform/windows/system_text.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

ReadResult failed(std::string reason) { return {ReadResult::Kind::Failed, 0, std::move(reason)}; }

/// The reason of a failed read or write: the hang-up, or Windows' words.
std::string failureText(DWORD error) {
  return isHangUpError(error) ? "hang-up (" + systemMessage(error) + ")" : systemMessage(error);
}

ReadResult failedWith(DWORD error) { return failed(failureText(error)); }

class WindowsSerialPort final : public BufferedSerialPort {
 public:
  WindowsSerialPort(HANDLE port, const DCB& found) : port_(port), found_(found) {}
  ~WindowsSerialPort() override { close(); }

  WriteResult write(std::string_view bytes) override;
  void close() override;

 private:
  bool isOpen() const override { return port_ != INVALID_HANDLE_VALUE; }
  /// One ReadFile takes all that has arrived.
  ReadResult receive(unsigned char* buffer, std::size_t size, Clock::time_point deadline,
                     std::size_t& count) override;
  /// Sets the read time-out to `ms` (0: none, for bytes already there),
  /// only when it changes.
  bool setReadWait(DWORD ms);

  HANDLE port_;
  DCB found_;
  DWORD readWait_ = 0;
  bool readWaitSet_ = false;
};

WriteResult WindowsSerialPort::write(std::string_view bytes) {
  if (port_ == INVALID_HANDLE_VALUE) return {false, "port closed"};
  while (!bytes.empty()) {
    DWORD n = 0;
    if (!::WriteFile(port_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) {
      return {false, failureText(::GetLastError())};
    }
    // The write time-out ran out with nothing taken: the port is stuck.
    if (n == 0) {
      return {false, "the port took nothing for " + std::to_string(kWriteTimeoutMs / 1000) +
                         " seconds (write time-out)"};
    }
    bytes.remove_prefix(n);
  }
  return {true, {}};
}

bool WindowsSerialPort::setReadWait(DWORD ms) {
  if (readWaitSet_ && readWait_ == ms) return true;
  // 0 waits for ever, which reads of bytes that have arrived already
  // never do.
  COMMTIMEOUTS t = portTimeouts(ms);
  if (!::SetCommTimeouts(port_, &t)) return false;
  readWait_ = ms;
  readWaitSet_ = true;
  return true;
}

ReadResult WindowsSerialPort::receive(unsigned char* buffer, std::size_t size,
                                      Clock::time_point deadline, std::size_t& count) {
  const bool unlimited = deadline == kNoDeadline;
  const auto most = static_cast<DWORD>(size);
  for (;;) {
    // What has arrived is taken at once, all of it; with nothing there, one
    // byte is waited for, at most until the deadline. (The "return what is
    // there, else wait for the first byte" time-outs are not kept by every
    // driver: under Wine such a read waited out its whole time-out while
    // bytes came in.)
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(port_, &errors, &status)) return failedWith(::GetLastError());
    DWORD want = 1;
    DWORD waitMs = 0;
    if (status.cbInQue > 0) {
      want = status.cbInQue < most ? status.cbInQue : most;
    } else if (unlimited) {
      waitMs = MAXDWORD - 1;
    } else {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return {ReadResult::Kind::TimedOut, 0, {}};
      waitMs = static_cast<DWORD>(left.count());
    }
    if (!setReadWait(waitMs)) return failedWith(::GetLastError());
    DWORD n = 0;
    if (!::ReadFile(port_, buffer, want, &n, nullptr)) return failedWith(::GetLastError());
    if (n > 0) {
      count = n;
      return {ReadResult::Kind::Byte, 0, {}};
    }
    // Nothing within the wait; a driver may also end one early.
    if (!unlimited && Clock::now() >= deadline) return {ReadResult::Kind::TimedOut, 0, {}};
  }
}

void WindowsSerialPort::close() {
  if (port_ == INVALID_HANDLE_VALUE) return;
  // As serial tools do: the next user of the port finds it as we did,
  // except for DTR, which goes down last (the state found may raise it).
  ::SetCommState(port_, &found_);
  ::EscapeCommFunction(port_, CLRDTR);
  ::CloseHandle(port_);
  port_ = INVALID_HANDLE_VALUE;
}

OpenResult refuse(HANDLE port, const std::string& path, OpenFailure failure, const std::string& why) {
  if (port != INVALID_HANDLE_VALUE) ::CloseHandle(port);
  OpenResult refused;
  refused.reason = path + ": " + why;
  refused.failure = failure;
  return refused;
}

}  // namespace

std::optional<std::string> serialPortPath(std::string_view name) {
  const std::optional<std::string> com = comPortName(name);
  if (!com) return std::nullopt;
  return "\\\\.\\" + *com;
}

OpenResult openSerialPort(const std::string& path) {
  // "COM10" and the like open only in the device namespace; a name given
  // that way already stays as it is.
  std::string device = path;
  if (!device.starts_with("\\\\.\\") && !device.starts_with("\\\\?\\")) device = "\\\\.\\" + device;
  // No sharing: Windows opens a COM port for one program at a time, which
  // is the port's lock.
  const HANDLE port = ::CreateFileW(wideText(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
      return refuse(port, path, OpenFailure::InUse, "in use by another program (" + systemMessage(error) + ")");
    }
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return refuse(port, path, missing ? OpenFailure::NotFound : OpenFailure::Other, systemMessage(error));
  }
  if (::GetFileType(port) != FILE_TYPE_CHAR) {
    return refuse(port, path, OpenFailure::NotAPort, "not a serial port (not a character device)");
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(port, &dcb)) {
    return refuse(port, path, OpenFailure::NotAPort, "not a serial port (" + lastSystemMessage() + ")");
  }
  const DCB found = dcb;
  // The buffers the XON/XOFF limits are meant for; a driver that keeps its
  // own sizes is fine too.
  ::SetupComm(port, kPortBufferSize, kPortBufferSize);
  dcb = deviceLineSettings(found);
  if (!::SetCommState(port, &dcb)) return refuse(port, path, OpenFailure::Other, lastSystemMessage());
  // Writes time out from the start; reads set their own wait each time.
  COMMTIMEOUTS timeouts = portTimeouts(0);
  if (!::SetCommTimeouts(port, &timeouts)) return refuse(port, path, OpenFailure::Other, lastSystemMessage());
  // Virtual ports without modem lines refuse these, which is fine: the
  // state above already asks for them.
  ::EscapeCommFunction(port, SETDTR);
  ::EscapeCommFunction(port, CLRRTS);
  // What an earlier run left on the line, in either direction, is not this
  // run's.
  ::PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
  OpenResult opened;
  opened.port = std::make_unique<WindowsSerialPort>(port, found);
  return opened;
}

}  // namespace platform
