#include "platform/screen_position.h"

#include <algorithm>
#include <cstddef>

namespace platform {

namespace {

constexpr char kEsc = 27;

/// The numbers of a CSI's parameters ("12;40" gives 12 and 40); a missing
/// one is 0.
int parameter(std::string_view params, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = params.find(';', start);
    if (start == std::string_view::npos) return 0;
    ++start;
  }
  int value = 0;
  for (std::size_t i = start; i < params.size() && params[i] >= '0' && params[i] <= '9'; ++i) {
    value = std::min(value * 10 + (params[i] - '0'), 100000);
  }
  return value;
}

}  // namespace

void ScreenPosition::finishCsi(char final) {
  const int first = parameter(params_, 0);
  switch (final) {
    case 'G':  // column
      column_ = std::max(first, 1);
      break;
    case 'H':  // row and column
    case 'f':
      column_ = std::max(parameter(params_, 1), 1);
      break;
    case 'C':
      column_ += std::max(first, 1);
      break;
    case 'D':
      column_ = std::max(column_ - std::max(first, 1), 1);
      break;
    case 'm':
      // Only a reset of every attribute gives the terminal its colours back.
      coloured_ = !(params_.empty() || params_ == "0");
      break;
    default:  // clearing, scrolling: the column stays
      break;
  }
}

void ScreenPosition::follow(std::string_view bytes) {
  for (char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    switch (state_) {
      case State::Text:
        if (byte == kEsc) {
          state_ = State::Escape;
        } else if (byte == '\r') {
          column_ = 1;
        } else if (byte == '\b') {
          column_ = std::max(column_ - 1, 1);
        } else if (byte == '\t') {
          column_ = (column_ - 1) / 8 * 8 + 9;
        } else if (b >= 0x20 && b != 0x7F && (b & 0xC0) != 0x80) {
          // A printed character (the first byte of a UTF-8 one); LF and the
          // other controls leave the column, as on a terminal without output
          // processing.
          column_ = std::min(column_ + 1, 100000);
        }
        break;
      case State::Escape:
        if (byte == '[') {
          state_ = State::Csi;
          params_.clear();
        } else {
          state_ = State::Text;
        }
        break;
      case State::Csi:
        if (b >= 0x20 && b <= 0x3F) {
          if (params_.size() < 32) params_.push_back(byte);
        } else {
          state_ = State::Text;
          if (b >= 0x40 && b <= 0x7E) finishCsi(byte);
        }
        break;
    }
  }
}

std::string handBackText(bool coloured, bool atLineStart) {
  std::string text;
  if (coloured) text += "\x1b[0m";
  if (!atLineStart) text += "\r\n";
  return text;
}

}  // namespace platform
