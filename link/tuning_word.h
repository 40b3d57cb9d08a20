#pragma once
// Conversions between the device's 32-bit tuning word, its hexadecimal text
// and the output frequency: output = reference × word ÷ 2^32. Stateless; the
// reference frequency (Hz) is always passed in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devicelink {

/// 2^32 as a double (exact); every conversion uses it.
inline constexpr double kTwoTo32 = 4294967296.0;

/// (word / 2^32) * reference, in that order.
double wordToFrequency(double word, double reference);

/// (frequency / reference) * 2^32, computed in double in that order, rounded
/// to nearest with ties to even. nullopt when reference is 0 or not finite, or
/// the result is not finite. No range check here.
std::optional<double> roundedWord(double frequency, double reference);

/// roundedWord checked to 0 .. 2^31-1: the only words the program ever sends.
/// nullopt outside that range (negative frequency, at or above half the
/// reference), for a reference of 0, and for inf or NaN.
std::optional<std::int32_t> frequencyToWord(double frequency, double reference);

/// Exactly 8 upper-case hex digits, zero-padded ("000000FF").
std::string formatWordHex(std::uint32_t word);

/// First character weight 16^7 ... eighth 16^0; each value = code - 48, 7 less
/// again when that exceeds 9 (codes taken as unsigned bytes); summed in double
/// from 0 starting with the eighth character. No character is rejected ('a'
/// counts 42). nullopt when the text has fewer than 8 characters (the caller
/// reports error 5). Only the first 8 characters are used.
std::optional<double> parseWordHex(std::string_view text);

/// reference / 2^32: the change of the output frequency per word unit.
double wordStepHz(double reference);

/// wordToFrequency(2^31-1, reference): the highest frequency that can be
/// sent, for the out-of-range message.
double highestWordFrequency(double reference);

}  // namespace devicelink
