#pragma once
// A log file for tests: the lines written, and a switch that makes writes
// fail.

#include <string>
#include <vector>

#include "platform/log_file.h"

namespace platform {

class FakeLineSink : public LineSink {
 public:
  bool writeLine(std::string_view text) override {
    if (failWrites) return false;
    lines.emplace_back(text);
    return true;
  }

  std::vector<std::string> lines;
  bool failWrites = false;
};

}  // namespace platform
