// The TempBuffer ring: reusable text buffers for texts of the moment, and
// the texts made in them.
#pragma once

#include <cstddef>

namespace qvd {

constexpr int TempBufferCount = 24;
constexpr std::size_t TempBufferMinimum = 1024;
char* TempBuffer(std::size_t size = TempBufferMinimum);
std::size_t TempBufferSize(const char* buffer);
void FreeTempBuffers();

// The text with every "%s" replaced by the controller number, in a
// 4096-byte TempBuffer (cut at its end).
const char* FillControllerNumber(const char* text);

}  // namespace qvd
