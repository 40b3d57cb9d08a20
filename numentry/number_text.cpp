#include "numentry/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace numentry {

namespace {

// 17 significant digits already tell every double apart; more would only
// print the binary expansion.
constexpr int kMaxDigits = 17;

// The decimal mantissa keeps this many significant digits; the rest only
// shift the exponent (integer part) or are dropped (fraction).
constexpr std::size_t kMaxMantissaDigits = 18;

// Any decimal exponent beyond this is already inf or 0 for an 18-digit
// mantissa; clamping keeps the arithmetic from overflowing on silly input.
constexpr long long kExponentClamp = 100000;

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Value of a digit in bases up to 16, or 16 for anything else (which no base
// accepts).
unsigned radixDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return 16;
}

// `text` is what follows the "&"; `used` gets the length of the number text
// there, 0 without a digit.
double radixValue(std::string_view text, std::size_t& used) {
  unsigned base = 8;
  std::size_t i = 0;
  if (!text.empty()) {
    switch (text[0]) {
      case 'H': case 'h': base = 16; i = 1; break;
      case 'O': case 'o': case 'Q': case 'q': base = 8; i = 1; break;
      case 'B': case 'b': base = 2; i = 1; break;
      default: break;  // "&" + octal digit: that digit starts the number
    }
  }
  std::uint64_t value = 0;  // unsigned arithmetic wraps: low 64 bits kept
  const std::size_t firstDigit = i;
  for (; i < text.size(); ++i) {
    const unsigned d = radixDigit(text[i]);
    if (d >= base) break;
    value = value * base + d;
  }
  used = i > firstDigit ? i : 0;
  return static_cast<double>(static_cast<std::int64_t>(value));
}

// `used` gets the length of the number text at the start of `text`, 0
// without a digit; an exponent letter counts only with its digits.
double decimalValue(std::string_view text, std::size_t& used) {
  used = 0;
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Invariant: value so far = mantissa × 10^exponent, mantissa without
  // leading zeros.
  std::string mantissa;
  long long exponent = 0;
  bool anyDigit = false;
  for (; i < text.size() && isDecimalDigit(text[i]); ++i) {
    anyDigit = true;
    if (mantissa.empty() && text[i] == '0') continue;
    if (mantissa.size() < kMaxMantissaDigits) {
      mantissa += text[i];
    } else {
      ++exponent;
    }
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && isDecimalDigit(text[i]); ++i) {
      anyDigit = true;
      if (mantissa.empty() && text[i] == '0') {
        --exponent;
      } else if (mantissa.size() < kMaxMantissaDigits) {
        mantissa += text[i];
        --exponent;
      }
    }
  }
  if (!anyDigit) return 0.0;
  used = i;

  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    bool negativeExponent = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      negativeExponent = text[j] == '-';
      ++j;
    }
    long long written = 0;
    for (; j < text.size() && isDecimalDigit(text[j]); ++j) {
      written = std::min(written * 10 + (text[j] - '0'), kExponentClamp);
    }
    if (j > i + 1 && isDecimalDigit(text[j - 1])) used = j;
    exponent += negativeExponent ? -written : written;  // no digits: adds 0
  }
  if (mantissa.empty()) return 0.0;

  exponent = std::clamp(exponent, -kExponentClamp, kExponentClamp);
  // from_chars rounds the decimal correctly, whatever the locale, and
  // touches no global error state. The text is always well formed, so its
  // one possible failure is a result out of range, where it leaves the value
  // alone: a mantissa of 1 to 18 digits overflows only with a positive
  // exponent (inf, as the contract says) and underflows only with a negative
  // one (0).
  const std::string exact = mantissa + "e" + std::to_string(exponent);
  double magnitude = 0.0;
  const std::from_chars_result read = std::from_chars(exact.data(), exact.data() + exact.size(), magnitude);
  if (read.ec != std::errc()) {
    magnitude = exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  if (magnitude == 0.0) return 0.0;
  return negative ? -magnitude : magnitude;
}

}  // namespace

std::string NumberText(double x, int digits) {
  if (std::isnan(x)) return " NAN";
  if (x == 0.0) return " 0";
  std::string text(1, x < 0 ? '-' : ' ');
  if (std::isinf(x)) return text + "INF";
  digits = std::clamp(digits, 1, kMaxDigits);

  // "d.ddde±x": correctly rounded, ties to even, independent of locale.
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x),
                                     std::chars_format::scientific, digits - 1);
  const std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t ePos = scientific.find('e');
  std::string mantissa;
  for (const char c : scientific.substr(0, ePos)) {
    if (isDecimalDigit(c)) mantissa += c;
  }
  int exponent10 = 0;
  std::string_view exponentText = scientific.substr(ePos + 1);
  const bool negativeExponent = exponentText.front() == '-';
  exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent10);
  if (negativeExponent) exponent10 = -exponent10;

  // |x| = 0.d1…dn × 10^e; d1 is never 0 for x ≠ 0, so n ≥ 1 after this.
  mantissa.erase(mantissa.find_last_not_of('0') + 1);
  const int n = static_cast<int>(mantissa.size());
  const int e = exponent10 + 1;

  if (n <= e && e <= digits) {
    text += mantissa;
    text.append(static_cast<std::size_t>(e - n), '0');
  } else if (e < n && n - e <= digits) {
    if (e > 0) {
      text += mantissa.substr(0, static_cast<std::size_t>(e));
      text += '.';
      text += mantissa.substr(static_cast<std::size_t>(e));
    } else {
      text += '.';
      text.append(static_cast<std::size_t>(-e), '0');
      text += mantissa;
    }
  } else {
    text += mantissa[0];
    if (n > 1) {
      text += '.';
      text += mantissa.substr(1);
    }
    // Here either e > digits, or n - e > digits (which forces e ≤ 0).
    text += e > digits ? "E+" + std::to_string(e - 1) : "E-" + std::to_string(1 - e);
  }
  return text;
}

namespace {

// NumberValue and the length of the text it read, leading blanks included
// (0 when there was no number).
double readNumber(std::string_view text, std::size_t& used) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  text.remove_prefix(i);
  double value = 0;
  if (!text.empty() && text[0] == '&') {
    value = radixValue(text.substr(1), used);
    if (used > 0) ++used;  // the "&"
  } else {
    value = decimalValue(text, used);
  }
  if (used > 0) used += i;
  return value;
}

}  // namespace

double NumberValue(std::string_view text) {
  std::size_t used = 0;
  return readNumber(text, used);
}

std::size_t NumberTextLength(std::string_view text) {
  std::size_t used = 0;
  readNumber(text, used);
  return used;
}

bool isNumberText(std::string_view text) { return !text.empty() && NumberTextLength(text) == text.size(); }

}  // namespace numentry
