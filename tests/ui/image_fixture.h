// Program images for the GUI tests that open files.
#pragma once

#include <cstdint>
#include <vector>

#include "../imagefiles/block_fixture.h"

namespace qvd::test {

// A raw program image with a valid configuration block, Block(fill), at
// offset 100: register byte i of the record holds fill + 20 + i.
inline std::vector<std::uint8_t> RawImage(std::uint8_t fill) {
  std::vector<std::uint8_t> image(100, 0x11);
  const Bytes block = Block(fill);
  image.insert(image.end(), block.begin(), block.end());
  image.insert(image.end(), 50, 0x22);
  return image;
}

}  // namespace qvd::test
