#include "app/backup.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/status_output.h"
#include "link/device_commands.h"
#include "link/entry_commands.h"
#include "link/screen_text.h"
#include "link/session.h"
#include "link/session_log.h"

namespace app {
namespace {

constexpr std::string_view kHighestWord = "7FFFFFFF";

// A value shown in a reason: a string as JSON writes it (so that its bytes
// are those of the file), a number as JSON writes it.
std::string shown(std::string_view text) { return jsonString(text); }

// Just JSON: one object of strings and numbers, read to its end.
class BackupReader {
 public:
  explicit BackupReader(std::string_view text) : text_(text) {}

  std::variant<Backup, std::string> read() {
    Backup backup;
    bool seen[4] = {};
    static constexpr std::string_view kNames[] = {"time", "reference_hz", "word", "serial"};
    blanks();
    if (!take('{')) return failure("it does not start with '{'");
    blanks();
    if (!take('}')) {
      do {
        blanks();
        const std::size_t nameAt = at_;
        std::optional<std::string> name = string();
        if (!name) return error_;
        blanks();
        if (!take(':')) return failure("no ':' after the member name");
        blanks();
        std::size_t index = 0;
        while (index < 4 && kNames[index] != *name) ++index;
        if (index == 4) {
          at_ = nameAt;
          return failure("the member " + shown(*name) + " is not one of a backup");
        }
        if (seen[index]) {
          at_ = nameAt;
          return failure("the member " + shown(*name) + " stands twice");
        }
        seen[index] = true;
        if (index == 1) {
          std::optional<double> number = this->number();
          if (!number) return failure("\"reference_hz\" is not a number");
          backup.referenceHz = *number;
        } else {
          std::optional<std::string> value = string();
          if (!value) return error_;
          (index == 0 ? backup.time : index == 2 ? backup.word : backup.serial) = std::move(*value);
        }
        blanks();
      } while (take(','));
      if (!take('}')) return failure("no ',' or '}' after a member");
    }
    blanks();
    if (at_ != text_.size()) return failure("text follows the object");
    for (std::size_t i = 0; i < 4; ++i) {
      if (!seen[i]) return "the member " + shown(kNames[i]) + " is missing";
    }
    return backup;
  }

 private:
  std::string failure(std::string why) {
    error_ = why + " (at byte " + std::to_string(at_ + 1) + ")";
    return error_;
  }
  void blanks() {
    while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) ++at_;
  }
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  std::optional<std::string> string() {
    if (!take('"')) {
      failure("a string was expected");
      return std::nullopt;
    }
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) {
        failure("a string is not closed");
        return std::nullopt;
      }
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') break;
      if (!devicelink::isPrintableAscii(c)) {
        failure("a string holds a raw byte outside printable ASCII (write it as \\u00XX)");
        return std::nullopt;
      }
      const std::size_t escapeAt = at_++;  // a failure names the backslash
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      const char e = at_ < text_.size() ? text_[at_++] : '\0';
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code = 0;
          const char* first = text_.data() + at_;
          const char* last = text_.data() + std::min(at_ + 4, text_.size());
          auto [end, err] = std::from_chars(first, last, code, 16);
          if (err != std::errc() || end != first + 4) {
            at_ = escapeAt;
            failure("a \\u escape needs 4 hexadecimal digits");
            return std::nullopt;
          }
          if (code > 0xFF) {
            at_ = escapeAt;
            failure("a \\u escape above \\u00ff is no byte of the device");
            return std::nullopt;
          }
          out += static_cast<char>(code);
          at_ += 4;
          break;
        }
        default:
          at_ = escapeAt;
          failure("a string holds an unknown escape");
          return std::nullopt;
      }
    }
    ++at_;
    return out;
  }
  // JSON's number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  // A failure leaves the position at the number's start.
  std::optional<double> number() {
    const std::size_t start = at_;
    std::optional<double> value = numberText(start);
    if (!value) at_ = start;
    return value;
  }
  std::optional<double> numberText(std::size_t start) {
    take('-');
    if (!take('0') && !digits()) return std::nullopt;
    if (take('.') && !digits()) return std::nullopt;
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!digits()) return std::nullopt;
    }
    double value = 0;
    auto [end, err] = std::from_chars(text_.data() + start, text_.data() + at_, value);
    if (err != std::errc() || end != text_.data() + at_ || !std::isfinite(value)) return std::nullopt;
    return value;
  }
  bool digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

Backup backupOf(const devicelink::DeviceState& state) {
  return {devicelink::utcTimestamp(state.QueryTime), state.ReferenceFrequency, state.ReportedWordText,
          state.SerialNumberText};
}

std::string backupJson(const devicelink::DeviceState& state) {
  const Backup backup = backupOf(state);
  std::string out = "{\"time\":" + jsonString(backup.time);
  out += ",\"reference_hz\":" + jsonNumber(backup.referenceHz);
  out += ",\"word\":" + jsonString(backup.word);
  out += ",\"serial\":" + jsonString(backup.serial);
  out += "}";
  return out;
}

std::optional<std::string> restoreRefusal(const Backup& backup) {
  if (!devicelink::referenceText(backup.referenceHz)) {
    return "\"reference_hz\" " + jsonNumber(backup.referenceHz) + " is outside 50255000 to 50255100 Hz";
  }
  if (!devicelink::isDeviceWordText(backup.word) || backup.word > kHighestWord) {
    return "\"word\" " + shown(backup.word) + " is not 8 digits 0-9 and A-F from 00000000 to 7FFFFFFF";
  }
  if (!devicelink::serialFieldRestorable(backup.serial)) {
    return "\"serial\" " + shown(backup.serial) +
           " is longer than 8 bytes or holds a comma, tab or line end, which the device's status cannot carry";
  }
  return std::nullopt;
}

std::variant<Backup, std::string> parseBackup(std::string_view text) { return BackupReader(text).read(); }

}  // namespace app
