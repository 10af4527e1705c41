// Moving the record between an image and the configuration.
#include <algorithm>
#include <cstring>
#include <new>

#include "imagefiles/image_format.h"
#include "imagefiles/prc_image.h"
#include "imagefiles/raw_image.h"
#include "imagefiles/srecord_image.h"
#include "model/config_context.h"

namespace qvd {

namespace {

// The raw search recognises a block by its first 20 bytes. In a PRC file
// those can stand as plain bytes in a literal piece of the compressed DATA
// resource while the rest of the record is encoded differently: the raw
// "block" then holds code bytes, and a raw save would overwrite compressed
// data with plain bytes. When the PRC format decodes exactly one block that
// differs from the raw one, the PRC block is the real one. A block that
// stands wholly as plain bytes reads the same both ways and stays raw.
void PreferDecodedPrcBlock(const std::uint8_t* image, std::size_t size, HAL_STRUCT& record,
                           const char** message, const ImageFormat** format) {
  for (std::size_t i = 0; i < ImageFormatCount; ++i) {
    if (ImageFormats[i].FindBlock != FindPrcBlock) continue;
    HAL_STRUCT decoded;
    const char* decodedMessage = nullptr;
    if (FindPrcBlock(image, size, reinterpret_cast<std::uint8_t*>(&decoded), &decodedMessage,
                     nullptr) == BLOCK_FOUND &&
        std::memcmp(&decoded, &record, HalStructSize) != 0) {
      record = decoded;
      *message = decodedMessage;
      *format = &ImageFormats[i];
    }
    return;
  }
}

// Offers the image to each format in order; the first result other than 0
// decides. *format receives the format that decided (nullptr when none);
// *offset the block's offset when that is the raw format.
int FindInFormats(const std::uint8_t* image, std::size_t size, HAL_STRUCT& record,
                  const char** message, const ImageFormat** format, std::size_t* offset = nullptr) {
  int result = BLOCK_NONE;
  *format = nullptr;
  for (std::size_t i = 0; i < ImageFormatCount; ++i) {
    std::unique_ptr<BlockLocation> location;
    const bool raw = ImageFormats[i].FindBlock == FindRawBlock;
    result = ImageFormats[i].FindBlock(image, size, reinterpret_cast<std::uint8_t*>(&record),
                                       message, raw && offset ? &location : nullptr);
    if (result != BLOCK_NONE) {
      *format = &ImageFormats[i];
      if (result == BLOCK_FOUND && location) *offset = static_cast<const RawLocation&>(*location).Offset;
      break;
    }
  }
  if (result == BLOCK_FOUND && (*format)->FindBlock == FindRawBlock)
    PreferDecodedPrcBlock(image, size, record, message, format);
  return result;
}

// The record as the target stores it: the configuration's record in the
// order of the record found there, its display buffer address kept when
// asked to.
HAL_STRUCT StoredRecord(const HAL_STRUCT& configured, const HAL_STRUCT& found, bool preserve) {
  HAL_STRUCT local = configured;
  if (IsBigEndianRecord(found)) SwapRecordOrder(local);
  if (preserve) std::memcpy(&local.DisplayBufferAddress, &found.DisplayBufferAddress, sizeof local.DisplayBufferAddress);
  return local;
}

// The part of `after` that differs from `before`: the longest common start
// and then the longest common end are left out.
void Difference(const std::uint8_t* before, std::size_t beforeSize, const std::uint8_t* after,
                std::size_t afterSize, ImageChange* change) {
  const std::size_t shorter = std::min(beforeSize, afterSize);
  const std::size_t start =
      static_cast<std::size_t>(std::mismatch(before, before + shorter, after).first - before);
  std::size_t end = 0;
  while (end < shorter - start && before[beforeSize - 1 - end] == after[afterSize - 1 - end]) ++end;
  change->Offset = start;
  change->Removed = beforeSize - start - end;
  change->Bytes.assign(after + start, after + afterSize - end);
}

}  // namespace

bool ConfigContext::LoadHalBlock(const std::uint8_t* image, std::size_t size, const char** message) {
  const char* text = nullptr;
  HAL_STRUCT local;
  const ImageFormat* format = nullptr;
  const int result = FindInFormats(image, size, local, &text, &format);
  if (result == BLOCK_FOUND) {
    if (IsBigEndianRecord(local)) SwapRecordOrder(local);
    std::memcpy(&Record, &local, HalStructSize);
  }
  if (message) *message = text;
  return result == BLOCK_FOUND;
}

bool ConfigContext::StoreHalBlock(std::uint8_t* image, std::size_t* size, std::size_t capacity,
                                  bool preserve, const char** message) {
  const char* text = nullptr;
  HAL_STRUCT local;
  const ImageFormat* format = nullptr;
  int result = FindInFormats(image, *size, local, &text, &format);
  if (result == BLOCK_FOUND) {
    local = StoredRecord(Record, local, preserve);
    result = format->WriteBlock(reinterpret_cast<const std::uint8_t*>(&local), image, size,
                                capacity, &text);
  }
  if (message) *message = text;
  return result == BLOCK_FOUND;
}

bool ConfigContext::PlanHalStore(const std::uint8_t* image, std::size_t size, bool preserve,
                                 ImageChange* change, const char** message) {
  const char* text = nullptr;
  HAL_STRUCT found;
  const ImageFormat* format = nullptr;
  std::size_t offset = 0;
  int result = FindInFormats(image, size, found, &text, &format, &offset);
  if (result == BLOCK_FOUND) {
    const HAL_STRUCT stored = StoredRecord(Record, found, preserve);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&stored);
    if (format->FindBlock == FindRawBlock) {
      // The 66 bytes in place: nothing to rebuild.
      Difference(image + offset, HalStructSize, bytes, HalStructSize, change);
      change->Offset += offset;
    } else if (size > SIZE_MAX - SaveHeadroom) {
      text = MsgOutOfMemory;
      result = BLOCK_INVALID;
    } else {
      // The format rebuilds the image in a buffer of its own; what differs
      // from the image is the change.
      const std::size_t capacity = size + SaveHeadroom;
      std::unique_ptr<std::uint8_t[]> rebuilt(new (std::nothrow) std::uint8_t[capacity]);
      if (!rebuilt) {
        text = MsgOutOfMemory;
        result = BLOCK_INVALID;
      } else {
        std::memcpy(rebuilt.get(), image, size);
        std::size_t newSize = size;
        result = format->WriteBlock(bytes, rebuilt.get(), &newSize, capacity, &text);
        if (result == BLOCK_FOUND) Difference(image, size, rebuilt.get(), newSize, change);
      }
    }
  }
  if (message) *message = text;
  return result == BLOCK_FOUND;
}

}  // namespace qvd
