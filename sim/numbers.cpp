/*
 * Converts between text and integers for micro-hertz, 32-bit hex words and signed decimals,
 * without floating point, so no value is lost to binary rounding. The parsers return nullopt for
 * text they cannot take whole and check ranges before a sum could overflow. The formatters fill a
 * fixed-width string from its last digit to its first.
 */
#include "sim/numbers.h"

#include <limits>

namespace sim {
namespace {

// A plain range test, which depends on no locale and accepts negative char values, unlike
// std::isdigit.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Strips spaces only; a tab stays and makes the parse fail.
std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// 100,000,000: the first whole number of hertz that needs nine digits.
constexpr std::int64_t kWholeHertzLimit = kMicroHertzLimit / 1'000'000;

}  // namespace

int hexDigitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "50255055.46875" gives whole 50255055 and micro 46875 with five decimals. One more factor of ten
// makes 468750, and the total is 50255055468750.
std::optional<std::int64_t> parseMicroHertz(std::string_view text) {
  text = trimBlanks(text);
  std::size_t pos = 0;
  bool anyDigit = false;

  // Whole hertz. Leading zeros keep the value at 0, so the early exit on
  // the limit is safe from overflow and still accepts "00050255000".
  std::int64_t whole = 0;
  for (; pos < text.size() && isDigit(text[pos]); ++pos) {
    anyDigit = true;
    whole = whole * 10 + (text[pos] - '0');
    if (whole >= kWholeHertzLimit) return std::nullopt;
  }

  // Up to six decimals count; the seventh decides the rounding; any further
  // digits cannot change a half-up result and only have to be digits.
  std::int64_t micro = 0;
  int decimals = 0;
  bool roundUp = false;
  if (pos < text.size() && text[pos] == '.') {
    for (++pos; pos < text.size() && isDigit(text[pos]); ++pos) {
      anyDigit = true;
      if (decimals < 6) {
        micro = micro * 10 + (text[pos] - '0');
      } else if (decimals == 6) {
        roundUp = text[pos] >= '5';
      }
      ++decimals;
    }
  }
  // Refuses "." for having no digit, and "1.2.3" or "50Hz" for what remains after the number.
  if (!anyDigit || pos != text.size()) return std::nullopt;
  for (int d = decimals; d < 6; ++d) micro *= 10;

  const std::int64_t total = whole * 1'000'000 + micro + (roundUp ? 1 : 0);
  // Rounding can reach the limit even when the whole part passed: "99999999.9999995" becomes
  // exactly 10^14.
  if (total >= kMicroHertzLimit) return std::nullopt;
  return total;
}

std::string formatMicroHertz(std::int64_t microHertz) {
  std::string out(15, '0');
  out[8] = '.';
  auto rest = static_cast<std::uint64_t>(microHertz);
  // Position 8 holds the point and is skipped. A value of 1 puts its digit at position 14 and
  // leaves zeros elsewhere.
  for (int pos = 14; pos >= 0; --pos) {
    if (pos == 8) continue;
    out[static_cast<std::size_t>(pos)] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  return out;
}

std::optional<std::uint32_t> parseHex8(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  std::uint32_t word = 0;
  for (char c : text) {
    const int value = hexDigitValue(c);
    if (value < 0) return std::nullopt;
    // Each digit moves the earlier ones up four bits, so eight digits fill the word exactly.
    word = (word << 4) | static_cast<std::uint32_t>(value);
  }
  return word;
}

std::string formatHex8(std::uint32_t word, bool lowerCase) {
  const char* digits = lowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string out(8, '0');
  for (int pos = 7; pos >= 0; --pos) {
    out[static_cast<std::size_t>(pos)] = digits[word & 0xFu];
    word >>= 4;
  }
  return out;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate downwards so that the int64 minimum is reachable.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  for (char c : text) {
    if (!isDigit(c)) return std::nullopt;
    const int digit = c - '0';
    // Tested before the multiplication, which could overflow. At -922337203685477580 a further 8
    // passes and gives the minimum, while a 9 is refused.
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    // The minimum has no positive counterpart, so negating it would overflow.
    if (value == kMin) return std::nullopt;
    value = -value;
  }
  return value;
}

}  // namespace sim
