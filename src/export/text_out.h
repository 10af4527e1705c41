// A bounded text being composed: pieces are appended, nothing is written
// past the buffer, and the text stays zero-terminated.
#pragma once

#include <cstddef>

namespace qvd {

class TextOut {
 public:
  // buffer may be nullptr (then nothing is written and Length stays 0).
  TextOut(char* buffer, std::size_t capacity);

  void Put(const char* text);
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // text and a line feed.
  void Line(const char* text);

  // A text that did not fit is cut at the buffer's end: a caller tells by
  // a length of capacity - 1.
  std::size_t Length() const { return Written; }

 private:
  char* Buffer;
  std::size_t Capacity;
  std::size_t Written = 0;
};

// The maker's notice that every export carries (two lines, no comment marks).
extern const char* const LegalNotice[2];

}  // namespace qvd
