// One fuzz target per image format: find the block, rewrite it with the
// record found into a buffer with the save headroom, and check that the
// rewritten image yields the same record again.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "imagefiles/image_format.h"
#include "model/hal_struct.h"

namespace qvd::fuzz {

inline int FindAndRewrite(const std::uint8_t* data, std::size_t size, FindBlockFn find,
                          WriteBlockFn write) {
  // An exact-size copy, so that any read past the image is caught.
  std::vector<std::uint8_t> image(data, data + size);
  std::uint8_t record[HalStructSize];
  // Every search gives a reason of its own, never the system's.
  Reason why = Reason::System;
  std::unique_ptr<BlockLocation> location;
  const int found = find(image.data(), image.size(), record, &why, &location);
  if (why == Reason::System) std::abort();
  if (found != BLOCK_FOUND) {
    if (location) std::abort();
    return 0;
  }
  std::vector<std::uint8_t> buffer(image);
  buffer.resize(size + SaveHeadroom);
  std::size_t length = size;
  const int written = write(record, buffer.data(), &length, buffer.size(), &why);
  if (written != BLOCK_FOUND) {
    // A refused rewrite leaves the image as it was.
    if (length != size || std::memcmp(buffer.data(), data, size) != 0) std::abort();
    return 0;
  }
  if (length > buffer.size()) std::abort();
  buffer.resize(length);
  std::uint8_t again[HalStructSize];
  if (find(buffer.data(), buffer.size(), again, &why, nullptr) != BLOCK_FOUND) std::abort();
  if (std::memcmp(again, record, HalStructSize) != 0) std::abort();
  return 0;
}

}  // namespace qvd::fuzz
