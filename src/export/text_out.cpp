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
    : buffer_(capacity > 0 ? buffer : nullptr), capacity_(buffer ? capacity : 0) {
  if (buffer_) buffer_[0] = '\0';
}

void TextOut::Put(const char* text) {
  if (!buffer_) return;
  const std::size_t room = capacity_ - 1 - length_;
  std::size_t size = std::strlen(text);
  if (size > room) {
    size = room;
    overflowed_ = true;
  }
  std::memcpy(buffer_ + length_, text, size);
  length_ += size;
  buffer_[length_] = '\0';
}

void TextOut::Printf(const char* format, ...) {
  if (!buffer_) return;
  const std::size_t room = capacity_ - length_;
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer_ + length_, room, format, args);
  va_end(args);
  if (written < 0) {
    buffer_[length_] = '\0';
    overflowed_ = true;
  } else if (static_cast<std::size_t>(written) >= room) {
    length_ = capacity_ - 1;
    overflowed_ = true;
  } else {
    length_ += static_cast<std::size_t>(written);
  }
}

void TextOut::Line(const char* text) {
  Put(text);
  Put("\n");
}

}  // namespace qvd
