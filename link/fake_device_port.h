#pragma once
// A serial port with a scripted device behind it, for the link's tests and
// the fuzzers.

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial_port.h"

namespace devicelink {

struct Session;

/// Records every line written and serves the device's bytes.
///
/// Reads come from one queue: first what serve() put there, then, while
/// `answers` is on, the answer to each command line as it is written. "S" is
/// answered with the next of the replies given to answerNextStatus, once
/// those are used up with "R=<reference>Hz F=<word + reportOffset><serial>"
/// and a second item; "F=" with 8 hex digits takes its word and serial field
/// and answers "OK"; every other line "OK". An empty queue times out, as a
/// silent device does.
///
/// Time is the port's own: `now` moves on only while a read waits, by the
/// wait's limit when nothing comes and by `byteDelay` for each byte. The link
/// made by connectFakeDevice runs on that clock, so no test really waits.
class FakeDevicePort : public platform::SerialPort {
 public:
  std::vector<std::string> lines;  ///< every command line received, without its CR
  std::string reference = "50255000.000000";
  unsigned word = 0x32F0B146;
  std::string serial = "SN000001";
  int reportOffset = 0;  ///< added in the reply, so tests can tell reported from sent
  bool answers = true;
  std::chrono::milliseconds byteDelay{0};  ///< how long each byte takes to come
  std::chrono::steady_clock::time_point now{};

  /// Queues bytes to be read, as they are.
  void serve(std::string_view bytes) { pending_.append(bytes); }
  /// The next status query not yet answered gets `reply` (both items, line ends included).
  void answerNextStatus(std::string reply) { statusReplies_.push_back(std::move(reply)); }
  /// Every byte written, carriage returns included.
  const std::string& bytesSent() const { return sent_; }

  platform::WriteResult write(std::string_view bytes) override;
  platform::ReadResult readByte(std::chrono::milliseconds limit) override;
  void close() override {}

 private:
  void answer(const std::string& line);

  std::string sent_;
  std::string partial_;
  std::string pending_;
  std::size_t nextRead_ = 0;
  std::chrono::milliseconds waited_{0};  ///< for the next byte so far
  std::deque<std::string> statusReplies_;
};

/// Opens session.link over a new FakeDevicePort and gives the port.
FakeDevicePort& connectFakeDevice(Session& session);

}  // namespace devicelink
