// Raw images: the block lies as plain bytes (PE, ELF, IDP, LVB files).
// The PRC and S-record formats run the same search on their decoded bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imagefiles/image_format.h"

namespace qvd {

extern const char MsgNoConfigData[];       // "The file does not contain any configuration data."
extern const char MsgWrongStructSize[];    // "The configuration data structure size is incorrect."
extern const char MsgMultipleStructs[];    // "The file contains multiple configuration data structures."

struct RawLocation : BlockLocation {
  std::size_t Offset = 0;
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
