/*
 * Writes the device's reference, word and serial field as a JSON object, reads such an object back
 * strictly, and gives its values back to a device. Reading runs from readBackupFile through
 * parseBackup to BackupReader, and restoreRefusal then checks the values, so syntax is judged
 * before content. restoreDevice relies on that check having passed: it sets the reference, the
 * serial field and the word in turn and compares the session's device state with the backup after
 * each. Failures in reading travel as strings, in the variant's second alternative.
 */
#include "app/backup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "app/status_output.h"
#include "link/device_commands.h"
#include "link/entry_commands.h"
#include "link/screen_text.h"
#include "link/session.h"
#include "link/session_log.h"
#include "link/status.h"
#include "link/tuning.h"
#include "link/tuning_word.h"
#include "numentry/number_text.h"
#include "platform/text_file.h"

namespace app {
namespace {

// Compared as text, which agrees with the numeric order once isDeviceWordText has passed, because
// both sides then have 8 characters and ASCII puts 0-9 before A-F: "80000000" is already above it
// at the first character.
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
    // The place of a name here is also its index in seen and picks the field to fill: 1 takes a
    // number, the others a string. A new or moved name needs the tests on index changed with it.
    static constexpr std::string_view kNames[] = {"time", "reference_hz", "word", "serial"};
    blanks();
    if (!take('{')) return failure("it does not start with '{'");
    blanks();
    if (!take('}')) {
      do {
        blanks();
        // The name's start is kept because string() moves past it; an unknown or repeated name is
        // then reported at its opening quote, not behind the colon.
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
          // number() has set the position back to the value's start before failure adds it, so
          // {"time":"t","reference_hz":.5} is refused at byte 28, where the .5 begins.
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
    // Checked only once the whole object has been read, so a syntax error is reported first. Only
    // the first absent name is given, in the order of kNames: {} yields "time".
    for (std::size_t i = 0; i < 4; ++i) {
      if (!seen[i]) return "the member " + shown(kNames[i]) + " is missing";
    }
    return backup;
  }

 private:
  // at_ counts from 0, the reason from 1. The text is also kept in error_, because string() can
  // hand back only nullopt and read() picks the reason up from there.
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
      // A backslash as the last byte gives '\0', which no case matches, so it ends as an unknown
      // escape instead of a read past the text.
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
          // The end is clamped to the text, and from_chars stops at the first character that is no
          // hexadecimal digit. Fewer than 4 digits leave end short of first + 4: for 00e and a
          // closing quote it stops after 3.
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
  // Walks the grammar first and converts after, because from_chars alone would also take spellings
  // JSON forbids, such as .5 or inf. After a leading 0 no further digit is taken: 05 reads as 0,
  // and read() then stops at the 5 for want of a comma or brace.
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
  const std::optional<std::string> reference = devicelink::referenceText(backup.referenceHz);
  if (!reference) {
    return "\"reference_hz\" " + jsonNumber(backup.referenceHz) + " is outside 50255000 to 50255100 Hz";
  }
  // The device keeps micro-hertz: a finer reference would come back other
  // than the backup holds it.
  if (numentry::NumberValue(*reference) != backup.referenceHz) {
    return "\"reference_hz\" " + jsonNumber(backup.referenceHz) + " has more decimals than the device's 6";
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

std::variant<Backup, std::string> readBackupFile(const std::string& path) {
  std::unique_ptr<platform::CharSource> file;
  std::string name = path;
  if (path == "-") {
    file = platform::standardInput();
    name = "standard input";
  } else {
    platform::TextFileResult opened = platform::openTextFile(path);
    if (!opened.file) return opened.reason;
    file = std::move(opened.file);
  }
  std::string text;
  // A negative value ends the loop at the end of the input and on a read error alike; the error
  // check after it tells them apart before parsing, so a file cut short by a read error is not
  // reported as malformed.
  for (int c; (c = file->next()) >= 0;) {
    // Tested before the byte is added: 65536 bytes are accepted and the next one is refused, so an
    // endless input cannot fill the memory.
    if (text.size() == kLongestBackupFile) return name + ": not a backup: longer than " + std::to_string(kLongestBackupFile) + " bytes";
    text.push_back(static_cast<char>(c));
  }
  if (!file->error().empty()) return file->error();
  std::variant<Backup, std::string> backup = parseBackup(text);
  if (std::holds_alternative<std::string>(backup)) return name + ": not a backup: " + std::get<std::string>(backup);
  if (std::optional<std::string> refusal = restoreRefusal(std::get<Backup>(backup))) return name + ": " + *refusal;
  return backup;
}

std::vector<std::string> restoreLines(const devicelink::DeviceState& state, const Backup& backup) {
  if (!devicelink::isWordText(state.ReportedWordText)) return {};
  // The serial field goes out behind the word the device already reports, so that step does not
  // yet change the word. value_or covers a reference that restoreRefusal would have turned away.
  return {devicelink::referenceCommand(devicelink::referenceText(backup.referenceHz).value_or("")),
          devicelink::frequencyCommand(state.ReportedWordText, backup.serial),
          devicelink::frequencyCommand(backup.word, backup.serial)};
}

namespace {

// What of the backup the status does not show, as "the reference ... Hz
// (the backup's: ... Hz)" parts joined by "; ": empty when it all agrees.
// Only the values the steps so far have set count.
std::string differences(const devicelink::DeviceState& state, const Backup& backup, bool serial, bool word) {
  std::string out;
  auto add = [&](std::string part) {
    if (!out.empty()) out += "; ";
    out += part;
  };
  // Compared as exact doubles. A reference with more decimals than the device keeps would differ
  // here even after a successful step, which is why restoreRefusal turns it away beforehand.
  if (state.ReferenceFrequency != backup.referenceHz) {
    add("the reference " + jsonNumber(state.ReferenceFrequency) + " Hz (the backup's: " +
        jsonNumber(backup.referenceHz) + " Hz)");
  }
  if (serial && state.SerialNumberText != backup.serial) {
    add("the serial field " + jsonString(state.SerialNumberText) + " (the backup's: " + jsonString(backup.serial) + ")");
  }
  if (word && state.ReportedWordText != backup.word) {
    add("the word " + jsonString(state.ReportedWordText) + " (the backup's: " + jsonString(backup.word) + ")");
  }
  return out;
}

}  // namespace

int restoreDevice(devicelink::Session& session, const Backup& backup, std::ostream& err) {
  // Built before anything is sent, since the steps update session.device and the second line
  // carries the word reported at the start. The lines serve only to name a step in a message; the
  // sending is done by the calls below.
  const std::vector<std::string> lines = restoreLines(session.device, backup);
  auto stopped = [&](std::string_view after, const std::string& what) {
    err << "restore stopped after " << devicelink::screenSafe(after) << ": the device reports " << what
        << "; nothing more sent\n"
        << std::flush;
    return 1;
  };
  devicelink::setReferenceFrequency(session, backup.referenceHz);
  if (std::string what = differences(session.device, backup, false, false); !what.empty()) {
    return stopped(lines.empty() ? "R=" : lines[0], what);
  }
  devicelink::restoreSerialField(session, backup.serial);
  // The reference is compared again along with the serial field, so a value that changed during a
  // later step is noticed too.
  if (std::string what = differences(session.device, backup, true, false); !what.empty()) {
    return stopped(lines.size() > 1 ? lines[1] : "the serial field", what);
  }
  // Exactly 8 digits 0-9 and A-F up to 7FFFFFFF (restoreRefusal).
  devicelink::sendWordCommand(session, static_cast<std::uint32_t>(*devicelink::parseWordHex(backup.word)));
  if (std::string what = differences(session.device, backup, true, true); !what.empty()) {
    err << "restore: after the last step the device reports " << what << "\n" << std::flush;
    return 1;
  }
  return 0;
}

}  // namespace app
