#pragma once
// DeviceLink: the open serial channel to the device and its framing.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "link/item_reader.h"
#include "platform/console.h"
#include "platform/serial_port.h"

namespace devicelink {

class DeviceLink {
 public:
  /// How long a reply may pause before the device counts as silent.
  static constexpr std::chrono::milliseconds kCharacterLimit{2000};

  explicit DeviceLink(std::unique_ptr<platform::SerialPort> port);

  /// Writes the text and one carriage return, nothing else.
  platform::WriteResult writeLine(std::string_view text);
  /// A character not there within this long flushes the screen first, so
  /// the operator sees what led to the wait; a fast device costs no flush.
  static constexpr std::chrono::milliseconds kFlushAfter{5};

  /// Reads one reply item; each character may take up to kCharacterLimit.
  /// `failure` gets the port's reason when the read fails. `screen` is
  /// flushed when the device keeps the program waiting (kFlushAfter).
  ItemRead receiveItem(platform::Console& screen, std::string& failure);
  /// Lowers DTR and closes the port.
  void close();

 private:
  std::unique_ptr<platform::SerialPort> port_;
};

}  // namespace devicelink
