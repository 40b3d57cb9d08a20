#pragma once
// `backup` and `restore`: what the device holds (reference, word, serial
// field) as one JSON object, and that object read back whole.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace devicelink {
struct DeviceState;
struct Session;
}  // namespace devicelink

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

/// The most a backup file may hold; a backup takes about 110 bytes.
inline constexpr std::size_t kLongestBackupFile = 64 * 1024;

/// Reads `path` ("-": standard input) whole and as parseBackup, then checks
/// it with restoreRefusal: the backup, or the reason, starting with the
/// file's name ("backup.json: ...", "standard input: ...").
std::variant<Backup, std::string> readBackupFile(const std::string& path);

/// The lines a restore sends, in order: the reference command, the serial
/// field behind the word `state` reports, the backup's word with that
/// serial field. Empty when the reported word is not 8 hex digits (the
/// serial field cannot go out then).
std::vector<std::string> restoreLines(const devicelink::DeviceState& state, const Backup& backup);

/// Gives the device `backup` back, after a status query: the reference,
/// the serial field, the word, each through the operation of its key and
/// checked by the status query after it. A step the device did not take
/// stops the restore, nothing more sent; a line on `err` names what
/// differs. 0 when the last status shows exactly the backup's reference,
/// word and serial bytes, 1 otherwise.
int restoreDevice(devicelink::Session& session, const Backup& backup, std::ostream& err);

}  // namespace app
