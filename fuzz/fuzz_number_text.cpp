// Number text on arbitrary bytes.
//
// NumberValue reads any text without failing: never NaN, never negative
// zero, and it stops at the first character that cannot belong to the
// number, so one more such character changes nothing; NumberTextLength says
// where that was. NumberText writes a
// finite value so that NumberValue reads back exactly the double nearest to
// the value rounded to that many significant digits, which is what the C
// library's "%.*e" and strtod give. Huge exponents may read as +/-inf: that
// is allowed, and the round trip then agrees on inf as well.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "numentry/number_text.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view text, double got, double expected) {
  std::fprintf(stderr, "%s: text \"", what);
  for (unsigned char c : text) {
    if (c >= 32 && c < 127) {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", c);
    }
  }
  std::fprintf(stderr, "\" gave %.17g, expected %.17g\n", got, expected);
  std::abort();
}

void checkReading(std::string_view text) {
  const double value = numentry::NumberValue(text);
  if (std::isnan(value)) fail("NumberValue gave NaN", text, value, 0);
  if (value == 0 && std::signbit(value)) fail("NumberValue gave negative zero", text, value, 0);
  // 'x' fits no number form (not a digit, sign, point, exponent letter or
  // radix digit), so it must end the reading wherever it stands.
  std::string longer(text);
  longer += 'x';
  const double again = numentry::NumberValue(longer);
  if (!(again == value)) fail("one more character changed the value", longer, again, value);
  // NumberTextLength is the extent of what was read: the number text alone
  // reads the same, and a text without one reads as 0.
  const std::size_t length = numentry::NumberTextLength(text);
  if (length > text.size()) fail("NumberTextLength past the end", text, static_cast<double>(length), 0);
  const double alone = numentry::NumberValue(text.substr(0, length));
  if (!(alone == value)) fail("the number text alone read differently", text, alone, value);
  if (length == 0 && value != 0) fail("no number text but a value", text, value, 0);
}

/// x rounded to `digits` significant digits and read back, by the C library.
double libraryRounded(double x, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", digits - 1, x);
  return std::strtod(text, nullptr);
}

void checkRoundTrip(double x, int digits) {
  if (!std::isfinite(x)) return;
  const std::string text = numentry::NumberText(x, digits);
  // Sign character, at most `digits` digits, a point and "E-ddd".
  if (text.empty() || text.size() > static_cast<std::size_t>(digits) + 7 ||
      (text[0] != ' ' && text[0] != '-')) {
    fail("NumberText gave a malformed text", text, x, x);
  }
  if ((text[0] == '-') != (x < 0)) fail("NumberText lost the sign", text, x, x);
  const double back = numentry::NumberValue(text);
  const double expected = libraryRounded(x, digits);
  if (!(back == expected)) fail("NumberText did not read back", text, back, expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkReading(text);

  // The number the text holds, and the input's first 8 bytes taken as a
  // double (every bit pattern: subnormals, huge values, both zeros).
  const double read = numentry::NumberValue(text);
  checkRoundTrip(read, 15);
  checkRoundTrip(read, 7);
  if (size >= sizeof(double)) {
    double bits = 0;
    std::memcpy(&bits, data, sizeof bits);
    checkRoundTrip(bits, 15);
    checkRoundTrip(bits, 7);
  }
  return 0;
}
