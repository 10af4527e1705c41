/*
 * Appends pieces to the caller's buffer, with Written marking the zero that the next piece
 * overwrites. A null buffer or a capacity of 0 leaves Buffer null, so each append returns at once.
 */
#include "export/text_out.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qvd {

const char* const LegalNotice[2] = {
    "Copyright (c) Orvel. All rights reserved.",
    "Generated for use with Orvel display controllers and provided as is without warranty.",
};

TextOut::TextOut(char* buffer, std::size_t capacity)
    : Buffer(capacity > 0 ? buffer : nullptr), Capacity(buffer ? capacity : 0) {
  if (Buffer) Buffer[0] = '\0';
}

void TextOut::Put(const char* text) {
  if (!Buffer) return;
  const std::size_t room = Capacity - 1 - Written;
  std::size_t size = std::strlen(text);
  if (size > room) size = room;
  std::memcpy(Buffer + Written, text, size);
  Written += size;
  Buffer[Written] = '\0';
}

void TextOut::Printf(const char* format, ...) {
  if (!Buffer) return;
  // This room includes the zero, unlike in Put: with capacity 10 and 7 written, "abc" is cut to
  // "ab" and Written becomes 9.
  const std::size_t room = Capacity - Written;
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(Buffer + Written, room, format, args);
  va_end(args);
  // On a format error the zero is put back, which drops any partial output.
  if (written < 0) {
    Buffer[Written] = '\0';
  } else if (static_cast<std::size_t>(written) >= room) {
    Written = Capacity - 1;
  } else {
    Written += static_cast<std::size_t>(written);
  }
}

void TextOut::Line(const char* text) {
  Put(text);
  Put("\n");
}

}  // namespace qvd
