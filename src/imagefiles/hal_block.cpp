// Moving the record between an image and the configuration.
#include <cstring>

#include "imagefiles/image_format.h"
#include "imagefiles/prc_image.h"
#include "imagefiles/raw_image.h"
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
// decides. *format receives the format that decided (nullptr when none).
int FindInFormats(const std::uint8_t* image, std::size_t size, HAL_STRUCT& record,
                  const char** message, const ImageFormat** format) {
  int result = BLOCK_NONE;
  *format = nullptr;
  for (std::size_t i = 0; i < ImageFormatCount; ++i) {
    result = ImageFormats[i].FindBlock(image, size, reinterpret_cast<std::uint8_t*>(&record),
                                       message, nullptr);
    if (result != BLOCK_NONE) {
      *format = &ImageFormats[i];
      break;
    }
  }
  if (result == BLOCK_FOUND && (*format)->FindBlock == FindRawBlock)
    PreferDecodedPrcBlock(image, size, record, message, format);
  return result;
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
    std::uint8_t keptAddress[4];
    std::memcpy(keptAddress, &local.DisplayBufferAddress, sizeof keptAddress);
    const bool bigEndian = IsBigEndianRecord(local);
    std::memcpy(&local, &Record, HalStructSize);
    if (bigEndian) SwapRecordOrder(local);
    if (preserve) std::memcpy(&local.DisplayBufferAddress, keptAddress, sizeof keptAddress);
    result = format->WriteBlock(reinterpret_cast<const std::uint8_t*>(&local), image, size,
                                capacity, &text);
  }
  if (message) *message = text;
  return result == BLOCK_FOUND;
}

}  // namespace qvd
