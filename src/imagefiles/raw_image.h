// Raw images: the block lies as plain bytes (PE, ELF, IDP, LVB files).
// The PRC and S-record formats run the same search on their decoded bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imagefiles/image_format.h"

namespace qvd {

struct RawLocation : BlockLocation {
  std::size_t Offset = 0;
};

// The raw search over an image read piece by piece (an image too large to
// hold whole, say). Windows of the image are scanned in order, each one
// starting 65 bytes (a block less one) before the end of the one before, so
// that every offset at which a block fits is examined exactly once.
class RawBlockScan {
 public:
  struct State {
    int Result = BLOCK_NONE;
    bool Recorded = false;
    bool Stopped = false;  // a second valid block: nothing later matters
    std::uint64_t Offset = 0;
    Reason Why = Reason::NoConfigData;
  };

  // window[0] is byte `base` of the image.
  void Scan(const std::uint8_t* window, std::size_t length, std::uint64_t base);
  int Result() const { return Progress.Result; }
  // NoConfigData, or WrongStructSize or MultipleStructs (see FindRawBlock).
  Reason Why() const { return Progress.Why; }
  std::uint64_t Offset() const { return Progress.Offset; }  // of the block, on result 1

 private:
  State Progress;
};

// The reason is NoConfigData unless the search saw a block of the wrong size
// before any valid one (WrongStructSize, also when a valid block follows)
// or a second valid block (MultipleStructs).
int FindRawBlock(const std::uint8_t* bytes, std::size_t size, std::uint8_t* record, Reason* why,
                 std::unique_ptr<BlockLocation>* location);

// The same search, handing out the offset directly (for formats that search
// their decoded bytes). Returns the result; *offset is set on result 1.
int FindRawBlockOffset(const std::uint8_t* bytes, std::size_t size, Reason* why,
                       std::size_t* offset);

int WriteRawBlock(const std::uint8_t* record, std::uint8_t* bytes, std::size_t* size,
                  std::size_t capacity, Reason* why);

// The 66 bytes at the found offset, as far as they differ.
int PlanRawWrite(const std::uint8_t* record, const std::uint8_t* bytes, std::size_t size,
                 const BlockLocation& location, ImageChange* change, Reason* why);

}  // namespace qvd
