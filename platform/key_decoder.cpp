#include "platform/key_decoder.h"

#include <utility>

namespace platform {

namespace {

constexpr char kEsc = 27;
constexpr char kBel = 7;
constexpr std::size_t kMaxParams = 16;

bool isParameterOrIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x3F; }
bool isFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

/// Parameters made of digits and ';' only (no private markers, no
/// intermediates); `first` gets the number before the first ';', or -1.
bool plainParameters(const std::string& params, int& first) {
  first = -1;
  bool inFirst = true;
  for (char c : params) {
    if (c == ';') {
      inFirst = false;
    } else if (c >= '0' && c <= '9') {
      if (inFirst) first = (first < 0 ? 0 : first) * 10 + (c - '0');
      if (first > 9999) first = 9999;  // no key has a number this big
    } else {
      return false;
    }
  }
  return true;
}

/// The second byte of OSC, DCS, APC, PM and SOS: a string follows.
bool isStringIntroducer(char byte) {
  return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X';
}

/// The parameters of an F1-F4 key in CSI form: none, "1", or "1;" and an
/// xterm modifier (2..16). Anything else with those final bytes is a report
/// (a cursor position "\x1b[1;40R" in row 1, say).
bool modifierOnly(std::string_view params) {
  if (params.empty() || params == "1") return true;
  if (!params.starts_with("1;")) return false;
  params.remove_prefix(2);
  int modifier = 0;
  for (char c : params) {
    if (c < '0' || c > '9') return false;
    modifier = modifier * 10 + (c - '0');
    if (modifier > 16) return false;
  }
  return !params.empty() && modifier >= 2;
}

/// Scan code of the cursor keys shared by CSI and SS3 (final byte), or 0.
unsigned char cursorKey(char final) {
  switch (final) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    default: return 0;
  }
}

/// F1..F4 as the final byte of SS3 P..S (and of xterm's modified CSI 1;nP..S).
unsigned char pfKey(char final) {
  return final >= 'P' && final <= 'S' ? static_cast<unsigned char>(scan::kF1 + (final - 'P')) : 0;
}

/// The number of a "CSI n ~" key, or 0.
unsigned char tildeKey(int number) {
  switch (number) {
    case 1: case 7: return scan::kHome;
    case 2: return scan::kInsert;
    case 3: return scan::kDelete;
    case 4: case 8: return scan::kEnd;
    case 5: return scan::kPageUp;
    case 6: return scan::kPageDown;
    case 23: return scan::kF11;
    case 24: return scan::kF12;
    default: break;
  }
  if (number >= 11 && number <= 15) return static_cast<unsigned char>(scan::kF1 + (number - 11));
  if (number >= 17 && number <= 21) return static_cast<unsigned char>(scan::kF1 + 5 + (number - 17));
  return 0;
}

/// The character an application-mode keypad key stands for (SS3 final), or 0.
char keypadCharacter(char final) {
  if (final >= 'p' && final <= 'y') return static_cast<char>('0' + (final - 'p'));
  switch (final) {
    case 'M': return '\r';
    case 'X': return '=';
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    default: return 0;
  }
}

}  // namespace

std::string extendedKey(unsigned char scanCode) {
  std::string key(2, '\0');
  key[1] = static_cast<char>(scanCode);
  return key;
}

unsigned char scan::altKey(char byte) {
  // PC scan codes of Alt+letter follow the rows of the keyboard.
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr unsigned char kRowStart[] = {16, 30, 44};
  const char lower = (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
  for (std::size_t row = 0; row < 3; ++row) {
    const std::size_t at = kRows[row].find(lower);
    if (at != std::string_view::npos) return static_cast<unsigned char>(kRowStart[row] + at);
  }
  if (byte >= '1' && byte <= '9') return static_cast<unsigned char>(120 + (byte - '1'));
  if (byte == '0') return 129;
  if (byte == '-') return 130;
  if (byte == '=') return 131;
  return 0;
}

KeyDecoder::KeyDecoder(bool fromTerminal) : fromTerminal_(fromTerminal) {}

void KeyDecoder::emit(std::string key) {
  afterCr_ = false;
  keys_.push_back(std::move(key));
}

void KeyDecoder::ground(char byte) {
  if (byte == kEsc) {
    afterCr_ = false;
    state_ = State::Escape;
    return;
  }
  if (afterCr_ && byte == '\n') {
    afterCr_ = false;
    return;
  }
  emit(std::string(1, byte));
  afterCr_ = byte == '\r';
}

void KeyDecoder::collect(char byte) {
  if (params_.size() < kMaxParams) {
    params_.push_back(byte);
  } else {
    paramsOverflowed_ = true;
  }
}

void KeyDecoder::finishCsi(char final) {
  int first = -1;
  if (paramsOverflowed_ || !plainParameters(params_, first)) return;
  if (unsigned char code = cursorKey(final)) {
    emit(extendedKey(code));
  } else if (unsigned char pf = pfKey(final); pf && modifierOnly(params_)) {
    emit(extendedKey(pf));
  } else if (final == '~') {
    if (unsigned char code2 = tildeKey(first)) emit(extendedKey(code2));
  } else if (final == 'M' && params_.empty()) {
    // A mouse report in its oldest form: button, column and row follow as
    // raw bytes, any of which could read as a key.
    mouseBytesLeft_ = 3;
    state_ = State::MouseReport;
  }
}

void KeyDecoder::finishSs3(char final) {
  int first = -1;
  if (paramsOverflowed_ || !plainParameters(params_, first)) return;
  if (unsigned char code = cursorKey(final)) {
    emit(extendedKey(code));
  } else if (unsigned char pf = pfKey(final)) {
    emit(extendedKey(pf));
  } else if (char c = keypadCharacter(final)) {
    emit(std::string(1, c));
  }
}

void KeyDecoder::escape(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  if (byte == '[' || byte == 'O') {
    state_ = byte == '[' ? State::Csi : State::Ss3;
    params_.clear();
    paramsOverflowed_ = false;
  } else if (isStringIntroducer(byte)) {
    introducer_ = byte;
    state_ = State::Introducer;
  } else if (fromTerminal_ && b >= 0x20 && b < 0x7F) {
    // Alt+key: never the plain key, so Alt-E cannot write the EEPROM.
    if (unsigned char code = scan::altKey(byte)) emit(extendedKey(code));
    state_ = State::Ground;
  } else {
    emit(std::string(1, kEsc));
    state_ = State::Ground;
    ground(byte);
  }
}

void KeyDecoder::inString(char byte) {
  if (byte == kBel) {
    state_ = State::Ground;
  } else if (byte == kEsc) {
    state_ = State::StringEscape;
  } else if (stringBytes_ < kMaxStringBytes) {
    ++stringBytes_;
  } else {
    // Past the bound: no terminal report is this long, so the bytes are
    // keys again (an introducer that nothing ended must not eat the
    // keyboard for good).
    state_ = State::Ground;
    ground(byte);
  }
}

void KeyDecoder::resolveIntroducer() {
  state_ = State::Ground;
  if (fromTerminal_) {
    if (unsigned char code = scan::altKey(introducer_)) emit(extendedKey(code));
  } else {
    emit(std::string(1, kEsc));
    ground(introducer_);
  }
}

void KeyDecoder::step(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  switch (state_) {
    case State::Ground:
      ground(byte);
      break;
    case State::Escape:
      escape(byte);
      break;
    case State::Csi:
    case State::Ss3:
      if (state_ == State::Csi && byte == '[' && params_.empty() && !paramsOverflowed_) {
        state_ = State::LinuxFunction;
      } else if (isParameterOrIntermediate(b)) {
        collect(byte);
      } else if (isFinal(b)) {
        const bool csi = state_ == State::Csi;
        state_ = State::Ground;
        if (csi) finishCsi(byte); else finishSs3(byte);
      } else {
        // A control byte cannot be part of a key sequence: the sequence is
        // broken off and the byte counts on its own.
        state_ = State::Ground;
        ground(byte);
      }
      break;
    case State::LinuxFunction:
      state_ = State::Ground;
      if (byte >= 'A' && byte <= 'E') {
        emit(extendedKey(static_cast<unsigned char>(scan::kF1 + (byte - 'A'))));
      } else if (!isFinal(b)) {
        ground(byte);
      }
      break;
    case State::Introducer:
      stringBytes_ = 0;
      state_ = State::String;
      inString(byte);
      break;
    case State::String:
      inString(byte);
      break;
    case State::StringEscape:
      // "\x1b\\" ends the string; any other Esc sequence ends it too and is
      // read as itself (an arrow key, Esc Esc).
      if (byte == '\\') {
        state_ = State::Ground;
      } else {
        escape(byte);
      }
      break;
    case State::MouseReport:
      if (--mouseBytesLeft_ <= 0) state_ = State::Ground;
      break;
  }
}

void KeyDecoder::feed(std::string_view bytes) {
  for (char byte : bytes) step(byte);
}

void KeyDecoder::resolvePending() {
  if (state_ == State::Escape) emit(std::string(1, kEsc));
  if (state_ == State::Introducer) resolveIntroducer();
  state_ = State::Ground;
}

}  // namespace platform
