#pragma once
// `backup` and `restore`: what the device holds (reference, word, serial
// field) as one JSON object, and that object read back whole.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace devicelink {
struct DeviceState;
}

namespace app {

/// What a backup holds, each value as the device reported it.
struct Backup {
  std::string time;        ///< the status query's UTC time, as statusJson writes it
  double referenceHz = 0;  ///< the reference the status reply gave
  std::string word;        ///< the word digits as reported
  std::string serial;      ///< the serial field's exact bytes
};

/// The backup of `state`: {"time":"...","reference_hz":...,"word":"...",
/// "serial":"..."}, without a line end, members in this order. Strings
/// as jsonString writes them (every byte outside printable ASCII as
/// \u00XX), the reference as jsonNumber (it reads back as the same double).
std::string backupJson(const devicelink::DeviceState& state);

/// The backup `state` gives (for checking it before it is written).
Backup backupOf(const devicelink::DeviceState& state);

/// Why the device could not be given `backup` back, naming the value, or
/// nullopt: a reference outside the window of key R, a word that is not 8
/// digits 0-9 and A-F up to 7FFFFFFF, a serial field that would not come
/// back byte for byte (serialFieldRestorable).
std::optional<std::string> restoreRefusal(const Backup& backup);

/// Reads `text` as one backup object: exactly the four members, each once
/// and of its type (blanks and line ends around them allowed), and nothing
/// after the object. A string's \u escape must stay below 0100, each a
/// byte; a raw byte outside printable ASCII is refused, since backupJson
/// writes none. The reason, naming the member or the position, when it is
/// not such an object.
std::variant<Backup, std::string> parseBackup(std::string_view text);

}  // namespace app
