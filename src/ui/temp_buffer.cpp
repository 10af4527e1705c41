// The TempBuffer ring: 24 reusable text buffers for texts of the moment.
#include <cstdlib>

#include "ui/page_framework.h"

namespace qvd {

namespace {
// A slot without a buffer keeps Capacity 0, so the pair changes together.
struct TempSlot {
  char* Buffer = nullptr;
  std::size_t Capacity = 0;
};
TempSlot TempSlots[TempBufferCount];
int TempIndex = 0;
}  // namespace

// Advances the ring before picking a slot, so the first request takes slot 1, and a returned text
// stays until the 24th request after it reuses its slot.
char* TempBuffer(std::size_t size) {
  TempIndex = (TempIndex + 1) % TempBufferCount;
  TempSlot& slot = TempSlots[TempIndex];
  if (size < TempBufferMinimum) size = TempBufferMinimum;
  // Default-size requests hand oversized buffers back.
  if (slot.Buffer != nullptr &&
      (slot.Capacity < size || (size == TempBufferMinimum && slot.Capacity > size))) {
    std::free(slot.Buffer);
    // Clearing the slot first leaves it empty, not dangling, if the allocation below fails.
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

std::size_t TempBufferSize(const char* buffer) {
  if (buffer == nullptr) return 0;
  for (const TempSlot& slot : TempSlots) {
    // Matches the start address alone; a pointer into the middle of a buffer gives 0.
    if (slot.Buffer == buffer) return slot.Capacity;
  }
  return 0;
}

void FreeTempBuffers() {
  for (TempSlot& slot : TempSlots) {
    std::free(slot.Buffer);
    slot = TempSlot{};
  }
  TempIndex = 0;
}

}  // namespace qvd
