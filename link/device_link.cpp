#include "link/device_link.h"

namespace devicelink {
namespace {

class PortItemSource : public ItemSource {
 public:
  PortItemSource(platform::SerialPort& port, platform::Console& screen, std::string& failure)
      : port_(port), screen_(screen), failure_(failure) {}
  int get() override {
    platform::ReadResult r = port_.readByte(DeviceLink::kFlushAfter);
    if (r.kind == platform::ReadResult::Kind::TimedOut) {
      screen_.flush();
      r = port_.readByte(DeviceLink::kCharacterLimit - DeviceLink::kFlushAfter);
    }
    switch (r.kind) {
      case platform::ReadResult::Kind::Byte: return r.byte;
      case platform::ReadResult::Kind::TimedOut: return kTimedOut;
      case platform::ReadResult::Kind::Failed: break;
    }
    failure_ = r.reason;
    return kFailed;
  }
  // The serial rule never looks ahead.
  void unget(int) override {}

 private:
  platform::SerialPort& port_;
  platform::Console& screen_;
  std::string& failure_;
};

}  // namespace

DeviceLink::DeviceLink(std::unique_ptr<platform::SerialPort> port) : port_(std::move(port)) {}

platform::WriteResult DeviceLink::writeLine(std::string_view text) {
  std::string line(text);
  line.push_back('\r');
  return port_->write(line);
}

ItemRead DeviceLink::receiveItem(platform::Console& screen, std::string& failure) {
  PortItemSource source(*port_, screen, failure);
  return scanItem(source, false);
}

void DeviceLink::close() { port_->close(); }

}  // namespace devicelink
