// Letter case in the program's names, keys, extensions and window classes:
// ASCII letters only, the same on every system and in every locale.
#pragma once

namespace qvd {

constexpr char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether a and b are the same text but for the case of ASCII letters.
constexpr bool EqualIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && LowerAscii(*a) == LowerAscii(*b); ++a, ++b) {
  }
  return *a == *b;
}

}  // namespace qvd
