#include "platform/key_decoder.h"

#include <utility>

namespace platform {

namespace {

constexpr char kEsc = 27;
constexpr char kBel = 7;
constexpr char kCan = 0x18;
constexpr char kSub = 0x1A;
constexpr unsigned char kSt = 0x9C;
constexpr unsigned char kC1Csi = 0x9B;
constexpr unsigned char kC1Ss3 = 0x8F;
constexpr unsigned char kPasteMark = 0xFF;
constexpr std::size_t kMaxParams = 16;
constexpr std::string_view kPasteEnd = "\x1b[201~";

bool isC1(unsigned char b) { return b >= 0x80 && b <= 0x9F; }
bool isContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

/// The bytes that follow a UTF-8 lead byte (0xC3..0xF4; 0xC2 is read apart).
int continuationsAfter(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

/// DCS, SOS, OSC, PM and APC as single bytes: a string follows.
bool isC1StringIntroducer(unsigned char b) {
  return b == 0x90 || b == 0x98 || b == 0x9D || b == 0x9E || b == 0x9F;
}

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

std::string pasteKey(std::string_view pasted) {
  std::string key = extendedKey(kPasteMark);
  key.append(pasted);
  return key;
}

std::optional<std::string_view> pastedText(std::string_view key) {
  if (key.size() < 2 || key[0] != '\0' || static_cast<unsigned char>(key[1]) != kPasteMark) {
    return std::nullopt;
  }
  return key.substr(2);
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
  const auto b = static_cast<unsigned char>(byte);
  if (utf8Left_ > 0 && isContinuation(b)) {
    // Part of a character ("\xc4\x9b" is a letter), whatever C1 control
    // the byte alone would be.
    --utf8Left_;
    emit(std::string(1, byte));
    return;
  }
  utf8Left_ = 0;
  if (byte == kEsc) {
    afterCr_ = false;
    state_ = State::Escape;
    return;
  }
  if (afterCr_ && byte == '\n') {
    afterCr_ = false;
    return;
  }
  if (b == 0xC2) {
    // A C1 control in UTF-8, or a character: the next byte tells.
    afterCr_ = false;
    state_ = State::Utf8Lead;
    return;
  }
  if (isC1(b)) {
    afterCr_ = false;
    control(b);
    return;
  }
  utf8Left_ = continuationsAfter(b);
  emit(std::string(1, byte));
  afterCr_ = byte == '\r';
}

void KeyDecoder::control(unsigned char byte) {
  if (byte == kC1Csi || byte == kC1Ss3) {
    state_ = byte == kC1Csi ? State::Csi : State::Ss3;
    params_.clear();
    paramsOverflowed_ = false;
  } else if (isC1StringIntroducer(byte)) {
    stringBytes_ = 0;
    utf8Left_ = 0;
    state_ = State::String;
  } else {
    state_ = State::Ground;  // ST alone, or a control that is no key
  }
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
  } else if (final == '~' && params_ == "200" && fromTerminal_) {
    pasted_.clear();
    pasteEndMatched_ = 0;
    state_ = State::Paste;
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
  const auto b = static_cast<unsigned char>(byte);
  bool ends = false;
  if (utf8Left_ > 0 && isContinuation(b)) {
    // Part of a character of the text, unless it makes "\xc2\x9c", ST.
    --utf8Left_;
    ends = utf8AfterC2_ && b == kSt;
  } else {
    utf8Left_ = continuationsAfter(b);
    utf8AfterC2_ = b == 0xC2;
    ends = byte == kBel || byte == kCan || byte == kSub || b == kSt;
    if (byte == kEsc) {
      state_ = State::StringEscape;
      return;
    }
  }
  if (ends) {
    utf8Left_ = 0;
    state_ = State::Ground;
  } else if (stringBytes_ < kMaxStringBytes) {
    ++stringBytes_;
  } else {
    // Past the bound: no terminal report is this long, so the bytes are
    // keys again (an introducer that nothing ended must not eat the
    // keyboard for good).
    utf8Left_ = 0;
    state_ = State::Ground;
    ground(byte);
  }
}

void KeyDecoder::inPaste(char byte) {
  if (byte == kPasteEnd[pasteEndMatched_]) {
    if (++pasteEndMatched_ == kPasteEnd.size()) finishPaste();
    return;
  }
  // What looked like the end was pasted text.
  std::string_view text = kPasteEnd.substr(0, pasteEndMatched_);
  pasteEndMatched_ = 0;
  for (char c : text) {
    if (pasted_.size() < kMaxStringBytes) pasted_.push_back(c);
  }
  if (byte == kPasteEnd[0]) {
    pasteEndMatched_ = 1;
  } else if (pasted_.size() < kMaxStringBytes) {
    pasted_.push_back(byte);
  }
}

void KeyDecoder::finishPaste() {
  state_ = State::Ground;
  if (pasteEndMatched_ < kPasteEnd.size()) {
    // Cut off before its end came: what looked like the end was text.
    for (char c : kPasteEnd.substr(0, pasteEndMatched_)) {
      if (pasted_.size() < kMaxStringBytes) pasted_.push_back(c);
    }
  }
  pasteEndMatched_ = 0;
  emit(pasteKey(pasted_));
  pasted_.clear();
}

void KeyDecoder::endForSilence() {
  switch (state_) {
    case State::String:
      state_ = State::Ground;
      break;
    case State::StringEscape:
      // Nothing came after the Esc for so long: the Esc key, typed.
      state_ = State::Ground;
      emit(std::string(1, kEsc));
      break;
    case State::Paste:
      // The end never came; what did is the paste.
      finishPaste();
      break;
    default:
      return;
  }
  utf8Left_ = 0;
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
      utf8Left_ = 0;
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
    case State::Utf8Lead:
      state_ = State::Ground;
      if (isC1(b)) {
        control(b);
      } else if (isContinuation(b)) {
        emit("\xc2");  // a character of U+00A0..U+00BF
        emit(std::string(1, byte));
      } else {
        emit("\xc2");
        ground(byte);
      }
      break;
    case State::Paste:
      inPaste(byte);
      break;
  }
}

void KeyDecoder::feed(std::string_view bytes, Clock::time_point arrival) {
  if (!bytes.empty() && arrival - lastArrival_ >= kStringSilence) endForSilence();
  lastArrival_ = arrival;
  for (char byte : bytes) step(byte);
}

void KeyDecoder::resolvePending() {
  if (state_ == State::Escape) emit(std::string(1, kEsc));
  if (state_ == State::Introducer) resolveIntroducer();
  if (state_ == State::Utf8Lead) emit("\xc2");
  if (state_ == State::Paste) finishPaste();
  state_ = State::Ground;
  utf8Left_ = 0;
}

}  // namespace platform
