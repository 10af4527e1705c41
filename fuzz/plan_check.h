// A format's plan of a store, applied to the image, gives exactly what its
// rewrite in a buffer gives: the file layer writes the plan, the tests and
// older callers the rewrite.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "imagefiles/image_format.h"
#include "model/hal_struct.h"

namespace qvd::fuzz {

inline void PlanAgreesWithWrite(const std::uint8_t* data, std::size_t size, FindBlockFn find,
                                WriteBlockFn write, PlanWriteFn plan) {
  std::vector<std::uint8_t> image(data, data + size);
  std::uint8_t record[HalStructSize];
  Reason why = Reason::System;
  std::unique_ptr<BlockLocation> location;
  if (find(image.data(), image.size(), record, &why, &location) != BLOCK_FOUND) return;
  for (int variant = 0; variant < 2; ++variant) {
    std::uint8_t stored[HalStructSize];
    std::memcpy(stored, record, HalStructSize);
    if (variant == 1) stored[HalStructSize - 1] ^= 0xA5;  // a record that differs from the image's
    ImageChange change;
    Reason planWhy = Reason::System;
    const int planned = plan(stored, image.data(), image.size(), *location, &change, &planWhy);
    std::vector<std::uint8_t> buffer(image);
    buffer.resize(size + SaveHeadroom);
    std::size_t length = size;
    const int written = write(stored, buffer.data(), &length, buffer.size(), &why);
    if (planned != written) std::abort();
    if (written != BLOCK_FOUND) continue;
    if (change.Offset > size || change.Removed > size - change.Offset) std::abort();
    std::vector<std::uint8_t> applied(image.begin(),
                                      image.begin() + static_cast<std::ptrdiff_t>(change.Offset));
    applied.insert(applied.end(), change.Bytes.begin(), change.Bytes.end());
    applied.insert(applied.end(),
                   image.begin() + static_cast<std::ptrdiff_t>(change.Offset + change.Removed),
                   image.end());
    if (applied.size() != length || std::memcmp(applied.data(), buffer.data(), length) != 0)
      std::abort();
  }
}

}  // namespace qvd::fuzz
