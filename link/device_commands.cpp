/*
 * Joins command lines from their parts and tests text byte by byte; the builders run none of the
 * tests, so a caller must apply the fitting one first.
 */
#include "link/device_commands.h"

#include <cctype>

#include "link/tuning_word.h"

namespace devicelink {

std::string frequencyCommand(std::uint32_t word, std::string_view serialNumber) {
  return frequencyCommand(formatWordHex(word), serialNumber);
}

std::string frequencyCommand(std::string_view wordText, std::string_view serialNumber) {
  std::string line = "F=";
  // Nothing separates the two fields: the serial number starts at index 10 only if the word text
  // has exactly 8 characters, as in "F=32F0B146SN000001".
  line += wordText;
  line += serialNumber;
  return line;
}

std::string referenceCommand(std::string_view referenceText) {
  return "R=" + std::string(referenceText);
}

bool breaksFraming(std::string_view text) { return text.find_first_of("\r\n,\x1a") != text.npos; }

bool serialNumberAllowed(std::string_view text) {
  if (breaksFraming(text)) return false;
  for (char ch : text) {
    // Where char is signed, byte 0xE9 would be negative and refused as below 32; unsigned it is
    // 233 and passes.
    auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c < 32 || c == 127) return false;
  }
  return true;
}

bool serialFieldRestorable(std::string_view field) {
  constexpr std::size_t kSerialField = 8;
  return field.size() <= kSerialField && !breaksFraming(field) && field.find('\t') == field.npos;
}

bool isWordText(std::string_view text) {
  if (text.size() != 8) return false;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

bool isDeviceWordText(std::string_view text) {
  if (text.size() != 8) return false;
  for (char c : text) {
    // Lower case fails: "32f0b146" passes isWordText but not this.
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace devicelink
