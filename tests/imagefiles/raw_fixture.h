// Images with default-record blocks placed where a test wants them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "model/hal_struct.h"

namespace qvd::testing {

enum class Order { Little, Big };

// Writes a 66-byte block at offset: the ID text, EndianDetect and StructSize
// in the given order, the rest from the default record (little-endian values
// are swapped for a big-endian block).
inline void PutBlock(std::vector<std::uint8_t>& image, std::size_t offset, Order order,
                     std::uint16_t structSize = 66) {
  HAL_STRUCT block = DefaultRecord;
  block.StructSize = structSize;
  if (order == Order::Big) SwapRecordOrder(block);
  std::memcpy(image.data() + offset, &block, sizeof block);
}

// An image of size bytes of filler that is neither '6' nor zero.
inline std::vector<std::uint8_t> Filler(std::size_t size) {
  return std::vector<std::uint8_t>(size, 0xA5);
}

}  // namespace qvd::testing
