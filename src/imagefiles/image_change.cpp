// Working out a change of an image by comparing it with its rewrite.
#include <algorithm>
#include <cstring>
#include <new>

#include "imagefiles/image_format.h"

namespace qvd {

void DescribeDifference(const std::uint8_t* before, std::size_t beforeSize,
                        const std::uint8_t* after, std::size_t afterSize, ImageChange* change) {
  // With before 10 20 30 40 and after 10 99 30 40, start is 1 and end is 2, so Removed is 1 and
  // Bytes holds 99.
  const std::size_t shorter = std::min(beforeSize, afterSize);
  const std::size_t start =
      static_cast<std::size_t>(std::mismatch(before, before + shorter, after).first - before);
  // Stopping at shorter - start keeps the common end from overlapping the common start; otherwise
  // AA AA against AA AA AA would count the same bytes twice and Removed would wrap below zero.
  std::size_t end = 0;
  while (end < shorter - start && before[beforeSize - 1 - end] == after[afterSize - 1 - end]) ++end;
  change->Offset = start;
  change->Removed = beforeSize - start - end;
  change->Bytes.assign(after + start, after + afterSize - end);
}

int PlanByRewriting(WriteBlockFn write, const std::uint8_t* record, const std::uint8_t* bytes,
                    std::size_t size, ImageChange* change, Reason* why) {
  if (size > SIZE_MAX - SaveHeadroom) return *why = Reason::OutOfMemory, BLOCK_INVALID;
  const std::size_t capacity = size + SaveHeadroom;
  std::unique_ptr<std::uint8_t[]> rebuilt(new (std::nothrow) std::uint8_t[capacity]);
  if (!rebuilt) return *why = Reason::OutOfMemory, BLOCK_INVALID;
  std::memcpy(rebuilt.get(), bytes, size);
  std::size_t newSize = size;
  const int result = write(record, rebuilt.get(), &newSize, capacity, why);
  if (result == BLOCK_FOUND) DescribeDifference(bytes, size, rebuilt.get(), newSize, change);
  return result;
}

}  // namespace qvd
