#include "link/device_link.h"

namespace devicelink {
namespace {

class PortItemSource : public ItemSource {
 public:
  PortItemSource(platform::SerialPort& port, std::string& failure)
      : port_(port), failure_(failure) {}
  int get() override {
    platform::ReadResult r = port_.readByte(DeviceLink::kCharacterLimit);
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
  std::string& failure_;
};

}  // namespace

DeviceLink::DeviceLink(std::unique_ptr<platform::SerialPort> port) : port_(std::move(port)) {}

platform::WriteResult DeviceLink::sendLine(std::string_view text) {
  std::string line(text);
  line.push_back('\r');
  return port_->write(line);
}

ItemRead DeviceLink::readItem(std::string& failure) {
  PortItemSource source(*port_, failure);
  return devicelink::readItem(source, false);
}

void DeviceLink::close() { port_->close(); }

}  // namespace devicelink
