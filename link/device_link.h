#pragma once
// DeviceLink: the open serial channel to the device and its framing.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "link/item_reader.h"
#include "platform/console.h"
#include "platform/serial_port.h"

namespace devicelink {

class DeviceLink {
 public:
  using Clock = std::chrono::steady_clock;

  /// How long a reply may pause before the device counts as silent.
  static constexpr std::chrono::milliseconds kCharacterLimit{2000};
  /// How long after a command every item of its reply must be complete.
  /// A 38-character item takes 40 ms at 9600 baud; this is only for a device
  /// that sends, but too slowly for any reply to arrive.
  static constexpr std::chrono::milliseconds kReplyDeadline{5000};

  /// `portText` names the port for messages ("COM1 -> /dev/ttyUSB0"); `now`
  /// is the clock the limits run on.
  explicit DeviceLink(std::unique_ptr<platform::SerialPort> port, std::string portText = {},
                      std::function<Clock::time_point()> now = Clock::now);

  const std::string& portText() const { return portText_; }

  /// Writes the text and one carriage return, nothing else. The reply's
  /// deadline runs from here.
  platform::WriteResult writeLine(std::string_view text);
  /// A character not there within this long flushes the screen first, so
  /// the operator sees what led to the wait; a fast device costs no flush.
  static constexpr std::chrono::milliseconds kFlushAfter{5};

  /// Reads one reply item; each character may take up to kCharacterLimit
  /// (then TimedOut), and the item must be complete kReplyDeadline after the
  /// last command (then Overdue). `failure` gets the port's reason when the
  /// read fails. `screen` is flushed when the device keeps the program
  /// waiting (kFlushAfter).
  ItemRead receiveItem(platform::Console& screen, std::string& failure);

  /// How long the line must stay quiet before a reply counts as over: a
  /// reply's characters come about 1 ms apart at 9600 baud.
  static constexpr std::chrono::milliseconds kQuietGap{50};
  /// The most of what discardUntilQuiet drops that it gives back.
  static constexpr std::size_t kDiscardedKept = 4096;

  struct Discarded {
    bool failed = false;  ///< the port failed or hung up (`reason` says how)
    std::string bytes;    ///< the first kDiscardedKept bytes dropped
    std::string reason;
  };
  /// Drops whatever arrives until nothing has come for kQuietGap, or until
  /// the reply deadline of the last command has passed.
  Discarded discardUntilQuiet();
  /// Lowers DTR and closes the port.
  void close();

 private:
  std::unique_ptr<platform::SerialPort> port_;
  std::string portText_;
  std::function<Clock::time_point()> now_;
  Clock::time_point deadline_;
};

}  // namespace devicelink
