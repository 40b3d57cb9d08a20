#pragma once
// Numbers to text and text to numbers, as shown on screen and typed.

#include <cstddef>
#include <string>
#include <string_view>

namespace numentry {

/// A blank or "-", then |x| rounded to `digits` significant digits with
/// trailing zeros dropped: plain (" 50255000", " 12.34", " .05") while it fits
/// in `digits` digits, otherwise exponent form (" 1E+20", " 1.5E-16").
/// Rounding is correct decimal rounding of the exact binary value, ties to
/// even. Zero, negative zero included, gives " 0". `digits` is 15 for 64-bit
/// values, 7 for 32-bit values; below 1 counts as 1, above 17 as 17.
/// Values that should never reach the screen still give visible text:
/// " NAN", " INF", "-INF".
std::string NumberText(double x, int digits);

/// Reads a number from the start of `text`; never fails. Skips leading
/// blanks, tabs and line feeds; "&H", "&O"/"&Q", "&B" (or "&" + octal digit)
/// radix forms as signed 64-bit, keeping the low 64 bits of longer digit runs
/// (so "&HFFFFFFFFFFFFFFFF" is -1); otherwise an optional sign, digits, ".",
/// digits, and an exponent with E/e/D/d (an exponent letter without digits is
/// ignored). At most 18 significant digits are used, truncated; further
/// digits before the point still count for the magnitude. The result is the
/// double nearest to the digits used. Too large gives +/-inf as it is; too
/// small gives 0. Stops at the first character that does not fit; no digit
/// gives 0. Never gives negative zero.
double NumberValue(std::string_view text);

/// How many characters at the start of `text` NumberValue reads as a number
/// (leading blanks, tabs and line feeds included), or 0 when they hold no
/// number: "12abc" gives 2, "1E5x" 3 but "1Ex" 1 (an exponent letter counts
/// only with its digits), "&H1F" 4, "&H", "-", "." and "abc" 0. A text is a
/// number as a whole when this is its size.
std::size_t NumberTextLength(std::string_view text);

/// True when NumberValue reads `text` to its end and finds a digit: "10e6",
/// "-4", ".5", "5.", "&H1F", "1D3". False for a text it reads only in part
/// ("10MHz", "1e", "1,5") or reads as 0 for want of a digit ("xyz", "&H").
bool isNumberText(std::string_view text);

}  // namespace numentry
