#include "link/tuning_word.h"

#include <cmath>

namespace devicelink {

namespace {

constexpr double kHighestWord = 2147483647.0;  // 2^31 - 1: the signed 32-bit limit

}  // namespace

double wordToFrequency(double word, double reference) {
  return (word / kTwoTo32) * reference;
}

std::optional<double> roundedWord(double frequency, double reference) {
  // A reference of 0 has no words; an infinite one (a garbled status reply)
  // would map every frequency to word 0.
  if (reference == 0.0 || !std::isfinite(reference)) return std::nullopt;
  // nearbyint honours the current rounding mode, which the program never
  // changes from the default round-half-even.
  const double word = std::nearbyint((frequency / reference) * kTwoTo32);
  if (!std::isfinite(word)) return std::nullopt;
  return word;
}

std::optional<std::int32_t> frequencyToWord(double frequency, double reference) {
  const std::optional<double> word = roundedWord(frequency, reference);
  if (!word || !(*word >= 0.0 && *word <= kHighestWord)) return std::nullopt;
  return static_cast<std::int32_t>(*word);
}

std::string formatWordHex(std::uint32_t word) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(8, '0');
  for (std::size_t i = 8; i-- > 0; word >>= 4) text[i] = kDigits[word & 0xFu];
  return text;
}

std::optional<double> parseWordHex(std::string_view text) {
  if (text.size() < 8) return std::nullopt;
  double word = 0.0;
  double weight = 1.0;
  for (std::size_t i = 8; i-- > 0; weight *= 16.0) {
    int value = static_cast<unsigned char>(text[i]) - 48;
    if (value > 9) value -= 7;
    word += value * weight;
  }
  return word;
}

double wordStepHz(double reference) { return reference / kTwoTo32; }

double highestWordFrequency(double reference) {
  return wordToFrequency(kHighestWord, reference);
}

}  // namespace devicelink
