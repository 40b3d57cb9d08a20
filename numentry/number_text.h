#pragma once
// Numbers to text and text to numbers, as shown on screen and typed.

#include <string>
#include <string_view>

namespace numentry {

/// A blank or "-", then |x| rounded to `digits` significant digits with
/// trailing zeros dropped: plain (" 50255000", " 12.34", " .05") while it fits
/// in `digits` digits, otherwise exponent form (" 1E+20", " 1.5E-16").
/// Zero gives " 0". `digits` is 15 for 64-bit values, 7 for 32-bit values.
std::string NumberText(double x, int digits);

/// Reads a number from the start of `text`; never fails. Skips leading
/// blanks, tabs and line feeds; "&H", "&O"/"&Q", "&B" (or "&" + octal digit)
/// radix forms as signed 64-bit; otherwise an optional sign, digits, ".",
/// digits, and an exponent with E/e/D/d. At most 18 significant digits are
/// used. Stops at the first character that does not fit; no digit gives 0.
double NumberValue(std::string_view text);

}  // namespace numentry
