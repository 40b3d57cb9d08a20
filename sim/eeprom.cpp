/*
 * Turns a DeviceState into four lines of text and back, and moves that text to and from a file.
 * Loading reads the file into memory and hands it to the decoder, which takes the lines in the
 * order the encoder wrote them and gives a state only when all of them pass. Saving resolves
 * symbolic links first, then writes, syncs and closes a temporary file before renaming it over the
 * target. Failures come back as a reason text, not as exceptions.
 */
#include "sim/eeprom.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "sim/numbers.h"

namespace sim {
namespace {

// Compared as the whole first line, so a file with another number at its end is refused.
constexpr std::string_view kMagic = "fe5680a-sim eeprom 1";

std::string hexBytes(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // Where char is signed, byte 0xFF would be negative and index before the digit string; as
    // unsigned it gives "FF".
    const auto b = static_cast<unsigned char>(c);
    out += "0123456789ABCDEF"[b >> 4];
    out += "0123456789ABCDEF"[b & 0xF];
  }
  return out;
}

std::optional<std::string> unhexBytes(std::string_view hex) {
  // An even length also keeps hex[i + 1] within the text.
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hexDigitValue(hex[i]);
    const int low = hexDigitValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

// Takes the next line of `text` if it is "<key> <value>"; gives the value.
std::optional<std::string_view> field(std::string_view& text, std::string_view key) {
  // The line is consumed even when its key turns out wrong. Without an LF, the rest of the text
  // counts as the line.
  const std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  // The size test comes before the index. "word" alone is refused here, while "word " gives an
  // empty value that the number parser refuses.
  if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ' ') {
    return std::nullopt;
  }
  return line.substr(key.size() + 1);
}

// Call it before any other system call, which could overwrite errno.
std::string errnoText() { return std::strerror(errno); }

/// The file a chain of symbolic links at `path` leads to, whether it exists
/// or not; `path` itself when it is no link. A relative link is read from
/// the directory it stands in.
std::string followLinks(std::string path) {
  // As the system's own limit on links followed in one lookup.
  constexpr int kMaxLinks = 40;
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st {};
    // lstat looks at the link itself where stat would look through it. It also fails on a name
    // that does not exist, which ends the chain at a file still to be created.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // Some file systems, /proc among them, report size 0 for a link, hence the fallback of 255.
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
    if (n <= 0) return path;
    // readlink adds no terminating NUL, so the length has to come from its result.
    std::string next(target.data(), static_cast<std::size_t>(n));
    if (next.front() != '/') {
      const std::size_t slash = path.rfind('/');
      // "/x/a/second" leading to "b/copy" becomes "/x/a/b/copy". A path without a slash needs no
      // prefix, as both names are relative to the working directory.
      if (slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    }
    path = std::move(next);
  }
  return path;  // a loop: the rename then fails with its reason
}

}  // namespace

std::string encodeEeprom(const DeviceState& state) {
  return std::string(kMagic) + "\nreference " + std::to_string(state.referenceMicroHertz) +
         "\nword " + formatHex8(state.word) + "\nserial " + hexBytes(state.serial) + "\n";
}

std::optional<DeviceState> decodeEeprom(std::string_view text, std::string& why) {
  std::string_view rest = text;
  const std::size_t magicEnd = rest.find('\n');
  if (rest.substr(0, magicEnd) != kMagic) {
    why = "not an EEPROM file of this simulator";
    return std::nullopt;
  }
  rest.remove_prefix(magicEnd == std::string_view::npos ? rest.size() : magicEnd + 1);

  DeviceState state;
  const auto reference = field(rest, "reference");
  const std::optional<std::int64_t> micro = reference ? parseInteger(*reference) : std::nullopt;
  // parseInteger accepts a sign, so negatives are refused here; the bounds are those
  // formatMicroHertz requires.
  if (!micro || *micro < 0 || *micro >= kMicroHertzLimit) {
    why = "bad reference line";
    return std::nullopt;
  }
  state.referenceMicroHertz = *micro;

  const auto word = field(rest, "word");
  const std::optional<std::uint32_t> value = word ? parseHex8(*word) : std::nullopt;
  if (!value) {
    why = "bad word line";
    return std::nullopt;
  }
  state.word = *value;

  const auto serial = field(rest, "serial");
  const std::optional<std::string> bytes = serial ? unhexBytes(*serial) : std::nullopt;
  if (!bytes || bytes->size() != 8) {
    why = "bad serial line";
    return std::nullopt;
  }
  state.serial = *bytes;

  // Also empty when the final LF was missing, since field then removed everything.
  if (!rest.empty()) {
    why = "unexpected text after the serial line";
    return std::nullopt;
  }
  return state;
}

EepromLoad loadEeprom(const std::string& path) {
  EepromLoad result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // The result is still Missing from its default. A missing directory on the way gives ENOENT
    // too.
    if (errno == ENOENT) return result;
    result.kind = EepromLoad::Kind::Failed;
    result.reason = path + ": " + errnoText();
    return result;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result.kind = EepromLoad::Kind::Failed;
      // Taken before close, which may change errno.
      result.reason = path + ": " + errnoText();
      ::close(fd);
      return result;
    }
    text.append(buffer, static_cast<std::size_t>(n));
    // A real EEPROM copy is under 100 bytes; refuse to slurp anything huge.
    if (text.size() > 4096) break;
  }
  ::close(fd);

  std::string why;
  std::optional<DeviceState> state = decodeEeprom(text, why);
  if (!state) {
    result.kind = EepromLoad::Kind::Failed;
    result.reason = path + ": " + why;
    return result;
  }
  result.kind = EepromLoad::Kind::Loaded;
  result.state = *state;
  return result;
}

bool saveEeprom(const std::string& given, const DeviceState& state, std::string& why) {
  // Through a link, the file it leads to is written, and the link stays.
  const std::string path = followLinks(given);
  // In the target's own directory, because rename cannot move a file to another file system.
  std::string temp = path + ".XXXXXX";
  // mkstemp writes the chosen name over the X's, so it needs a writable, NUL-terminated buffer.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    why = temp + ": " + errnoText();
    return false;
  }
  temp = name.data();

  const std::string text = encodeEeprom(state);
  std::size_t done = 0;
  bool ok = true;
  // write may take only part of the text; the loop goes on from `done`, and an interrupted call is
  // simply repeated.
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  // mkstemp makes the file 0600; an EEPROM copy is ordinary data.
  ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  // close can report a write error that showed up late, so it counts before the rename replaces
  // the old copy.
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    // Built before unlink, which could replace errno.
    why = path + ": " + errnoText();
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace sim
