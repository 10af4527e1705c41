// How the text typed into a page's field is read (FieldForm): the same rules
// for every face of the program.
#pragma once

#include <cstdint>

namespace qvd {

// Hexadecimal digits after any leading spaces; false for any other
// character. The caller takes an empty field as 0.
inline bool ParseHexText(const char* text, std::uint32_t* value) {
  const char* p = text;
  while (*p == ' ') ++p;
  std::uint32_t result = 0;
  for (; *p != '\0'; ++p) {
    const char c = *p;
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return false;
    result = result * 16 + static_cast<std::uint32_t>(digit);
  }
  *value = result;
  return true;
}

// A decimal number with up to three places after the point (more are
// dropped), spaces anywhere: its whole part and its thousandths.
inline bool ParseDecimalText(const char* text, std::uint32_t* integer, std::uint32_t* thousandths) {
  const char* p = text;
  while (*p == ' ') ++p;
  std::uint32_t whole = 0;
  std::uint32_t fraction = 0;
  int weight = -1;  // no point seen yet
  bool valid = true;
  for (; *p != '\0'; ++p) {
    const char c = *p;
    if (c == ' ') continue;
    if (c == '.') {
      weight = 1000;
    } else if (c >= '0' && c <= '9') {
      const std::uint32_t digit = static_cast<std::uint32_t>(c - '0');
      if (weight < 0) {
        whole = whole * 10 + digit;
      } else {
        weight /= 10;
        fraction += digit * static_cast<std::uint32_t>(weight);
      }
    } else {
      valid = false;
    }
  }
  if (!valid) return false;
  if (integer != nullptr) *integer = whole;
  if (thousandths != nullptr) *thousandths = whole * 1000 + fraction;
  return true;
}

// The characters a field holds at most whatever its own limit.
constexpr int FieldTextMax = 39;

}  // namespace qvd
