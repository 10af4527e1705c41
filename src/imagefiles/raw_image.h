// Raw images: the block lies as plain bytes (PE, ELF, IDP, LVB files).
// The PRC and S-record formats run the same search on their decoded bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imagefiles/image_format.h"

namespace qvd {

extern const char MsgNoConfigData[];     // "The file does not contain any configuration data."
extern const char MsgWrongStructSize[];  // "The configuration data structure size is incorrect."
extern const char
    MsgMultipleStructs[];  // "The file contains multiple configuration data structures."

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
    const char* Message = MsgNoConfigData;
  };

  // window[0] is byte `base` of the image.
  void Scan(const std::uint8_t* window, std::size_t length, std::uint64_t base);
  int Result() const { return Progress.Result; }
  const char* Message() const { return Progress.Message; }
  std::uint64_t Offset() const { return Progress.Offset; }  // of the block, on result 1

 private:
  State Progress;
};

int FindRawBlock(const std::uint8_t* bytes, std::size_t size, std::uint8_t* record,
                 const char** message, std::unique_ptr<BlockLocation>* location);

// The same search, handing out the offset directly (for formats that search
// their decoded bytes). Returns the result; *offset is set on result 1.
int FindRawBlockOffset(const std::uint8_t* bytes, std::size_t size, const char** message,
                       std::size_t* offset);

int WriteRawBlock(const std::uint8_t* record, std::uint8_t* bytes, std::size_t* size,
                  std::size_t capacity, const char** message);

// The 66 bytes at the found offset, as far as they differ.
int PlanRawWrite(const std::uint8_t* record, const std::uint8_t* bytes, std::size_t size,
                 const BlockLocation& location, ImageChange* change, const char** message);

}  // namespace qvd
