// The TempBuffer ring: 24 reusable text buffers for texts of the moment, and
// texts made in them.
#include "ui/framework/temp_buffer.h"

#include <cstdlib>
#include <cstring>

#include "model/config_context.h"

namespace qvd {

namespace {
struct TempSlot {
  char* Buffer = nullptr;
  std::size_t Capacity = 0;
};
TempSlot TempSlots[TempBufferCount];
int TempIndex = 0;
}  // namespace

// The ring owns the buffer: the caller must not free it, and the text lasts through 23 further
// calls, as the 24th takes the same slot again. nullptr means that memory ran out.
char* TempBuffer(std::size_t size) {
  TempIndex = (TempIndex + 1) % TempBufferCount;
  TempSlot& slot = TempSlots[TempIndex];
  if (size < TempBufferMinimum) size = TempBufferMinimum;
  // Default-size requests hand oversized buffers back.
  if (slot.Buffer != nullptr &&
      (slot.Capacity < size || (size == TempBufferMinimum && slot.Capacity > size))) {
    // A slot of 4096 is freed for a request of 1024 but kept for one of 2000; a slot of 1024 is
    // freed for 2000.
    std::free(slot.Buffer);
    slot = TempSlot{};
  }
  if (slot.Buffer == nullptr) {
    slot.Buffer = static_cast<char*>(std::malloc(size));
    if (slot.Buffer == nullptr) return nullptr;
    slot.Capacity = size;
  }
  slot.Buffer[0] = '\0';
  return slot.Buffer;
}

// Only the start of a buffer is recognised; a pointer into its middle gives 0.
std::size_t TempBufferSize(const char* buffer) {
  if (buffer == nullptr) return 0;
  for (const TempSlot& slot : TempSlots) {
    if (slot.Buffer == buffer) return slot.Capacity;
  }
  return 0;
}

// Every pointer handed out so far becomes invalid, but the ring can be used again afterwards.
void FreeTempBuffers() {
  for (TempSlot& slot : TempSlots) {
    std::free(slot.Buffer);
    slot = TempSlot{};
  }
  TempIndex = 0;
}

const char* FillControllerNumber(const char* text) {
  char* out = TempBuffer(4096);
  if (out == nullptr) return "";
  std::size_t used = 0;
  const std::size_t number = std::strlen(ControllerNumber);
  for (const char* p = text; *p != '\0' && used + 1 < 4096; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      // The number goes in whole or not at all, always leaving a byte for the terminator.
      if (used + number + 1 >= 4096) break;
      std::memcpy(out + used, ControllerNumber, number);
      used += number;
      ++p;
    } else {
      out[used++] = *p;
    }
  }
  out[used] = '\0';
  return out;
}

}  // namespace qvd
