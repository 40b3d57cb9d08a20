#pragma once
// The simulator's own number texts: decimal hertz and 8-digit hexadecimal
// words. Written apart from the program so that tests against the simulator
// do not check the program against itself.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

/// One more than the largest reference the "S" reply can show: 8 integer
/// digits and 6 decimals, counted in micro-hertz.
inline constexpr std::int64_t kMicroHertzLimit = 100'000'000'000'000;

/// Reads a non-negative decimal number of hertz: digits, optionally a point
/// and more digits ("50255000", "50255055.46875", ".5", "7."), with blanks
/// allowed around it. The result is in micro-hertz, rounded half up at the
/// seventh decimal. nullopt for any other text and for values that round to
/// kMicroHertzLimit or more.
std::optional<std::int64_t> parseMicroHertz(std::string_view text);

/// "DDDDDDDD.DDDDDD": 8 integer digits, zero-padded, a point, 6 decimals.
/// Requires 0 <= microHertz < kMicroHertzLimit.
std::string formatMicroHertz(std::int64_t microHertz);

/// 0..15 for a hexadecimal digit of either case, -1 for any other character.
int hexDigitValue(char c);

/// Exactly 8 hexadecimal digits, either case, nothing else.
std::optional<std::uint32_t> parseHex8(std::string_view text);

/// The word as exactly 8 hexadecimal digits, zero-padded on the left.
std::string formatHex8(std::uint32_t word, bool lowerCase = false);

/// An optional "-" or "+" followed by decimal digits, nothing else, within
/// the range of int64.
std::optional<std::int64_t> parseInteger(std::string_view text);

}  // namespace sim
