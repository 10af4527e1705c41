// Moving the record between an image and the configuration.
#include "imagefiles/hal_block.h"

#include <cstring>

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
                           Reason* why, const ImageFormat** format,
                           std::unique_ptr<BlockLocation>* location) {
  for (std::size_t i = 0; i < ImageFormatCount; ++i) {
    if (!ImageFormats[i].DecodesOverRaw) continue;
    HAL_STRUCT decoded;
    Reason decodedWhy = Reason::NoConfigData;
    std::unique_ptr<BlockLocation> decodedLocation;
    if (ImageFormats[i].FindBlock(image, size, reinterpret_cast<std::uint8_t*>(&decoded),
                                  &decodedWhy, &decodedLocation) == BLOCK_FOUND &&
        std::memcmp(&decoded, &record, HalStructSize) != 0) {
      record = decoded;
      *why = decodedWhy;
      *format = &ImageFormats[i];
      if (location) *location = std::move(decodedLocation);
    }
    return;
  }
}

// Offers the image to each format in order; the first result other than 0
// decides. *format receives the format that decided (nullptr when none),
// *location what it found on result 1. With `only`, the image is offered to
// that format alone, and nothing found is its NotInFormat.
int FindInFormats(const std::uint8_t* image, std::size_t size, HAL_STRUCT& record, Reason* why,
                  const ImageFormat** format, std::unique_ptr<BlockLocation>* location,
                  const ImageFormat* only = nullptr) {
  int result = BLOCK_NONE;
  *format = nullptr;
  if (only) {
    result = only->FindBlock(image, size, reinterpret_cast<std::uint8_t*>(&record), why, location);
    if (result == BLOCK_NONE) *why = only->NotInFormat;
    else *format = only;
    return result;
  }
  // Text cannot hold a raw block: its byte-order mark (34 12 or 12 34) is a
  // control character no text has, so the raw search answers 0 for any
  // image a text format takes. An image that no other format needing the
  // whole image or searched in parts may be is therefore offered to the
  // text format first, which spares the raw search of a large text; where
  // that answers 0, the usual order.
  const ImageFormat* text = nullptr;
  bool other = false;  // another format that needs more than pieces may be this one
  for (std::size_t i = 0; i < ImageFormatCount; ++i) {
    const ImageFormat& f = ImageFormats[i];
    if (f.Text && !text) text = &f;
    else if ((f.WholeImage || f.NewPartSearch) && !f.Text &&
             (!f.MayBe || f.MayBe(image, size, true)))
      other = true;
  }
  if (other) text = nullptr;
  if (text) {
    result = text->FindBlock(image, size, reinterpret_cast<std::uint8_t*>(&record), why, location);
    if (result != BLOCK_NONE) {
      *format = text;
      return result;
    }
  }
  for (std::size_t i = 0; i < ImageFormatCount; ++i) {
    if (&ImageFormats[i] == text) continue;  // answered 0 above
    result = ImageFormats[i].FindBlock(image, size, reinterpret_cast<std::uint8_t*>(&record), why,
                                       location);
    if (result != BLOCK_NONE) {
      *format = &ImageFormats[i];
      break;
    }
  }
  // (Only a raw block can be one of those plain bytes: no text holds one.)
  if (result == BLOCK_FOUND && !(*format)->WholeImage && !(*format)->NewPartSearch &&
      !(*format)->Text)
    PreferDecodedPrcBlock(image, size, record, why, format, location);
  return result;
}

// The record as the target stores it: the configuration's record in the
// order of the record found there, its display buffer address kept when
// asked to.
HAL_STRUCT StoredRecord(const HAL_STRUCT& configured, const HAL_STRUCT& found, bool preserve) {
  HAL_STRUCT local = configured;
  if (IsBigEndianRecord(found)) SwapRecordOrder(local);
  if (preserve)
    std::memcpy(&local.DisplayBufferAddress, &found.DisplayBufferAddress,
                sizeof local.DisplayBufferAddress);
  return local;
}

}  // namespace

bool LoadHalBlock(ConfigContext& ctx, const std::uint8_t* image, std::size_t size, Reason* why) {
  return LoadHalBlock(ctx, image, size, why, nullptr);
}

bool LoadHalBlock(ConfigContext& ctx, const std::uint8_t* image, std::size_t size, Reason* why,
                  FoundBlock* found, const ImageFormat* only) {
  Reason decided = Reason::NoConfigData;
  HAL_STRUCT local;
  const ImageFormat* format = nullptr;
  std::unique_ptr<BlockLocation> location;
  const int result =
      FindInFormats(image, size, local, &decided, &format, found ? &location : nullptr, only);
  if (result == BLOCK_FOUND) {
    if (found) {
      found->Format = format;
      found->Location = std::move(location);
      std::memcpy(found->Stored, &local, HalStructSize);
    }
    if (IsBigEndianRecord(local)) SwapRecordOrder(local);
    std::memcpy(&ctx.Record, &local, HalStructSize);
  }
  if (why) *why = decided;
  return result == BLOCK_FOUND;
}

bool StoreHalBlock(const ConfigContext& ctx, std::uint8_t* image, std::size_t* size,
                   std::size_t capacity, bool preserve, Reason* why) {
  Reason decided = Reason::NoConfigData;
  HAL_STRUCT local;
  const ImageFormat* format = nullptr;
  int result = FindInFormats(image, *size, local, &decided, &format, nullptr);
  if (result == BLOCK_FOUND) {
    local = StoredRecord(ctx.Record, local, preserve);
    result = format->WriteBlock(reinterpret_cast<const std::uint8_t*>(&local), image, size,
                                capacity, &decided);
  }
  if (why) *why = decided;
  return result == BLOCK_FOUND;
}

bool PlanHalStore(const ConfigContext& ctx, const std::uint8_t* image, std::size_t size,
                  bool preserve, ImageChange* change, Reason* why, const FoundBlock* found,
                  const ImageFormat* only) {
  Reason decided = Reason::NoConfigData;
  FoundBlock searched;
  if (!found || !found->Format || !found->Location) {
    HAL_STRUCT local;
    const int result =
        FindInFormats(image, size, local, &decided, &searched.Format, &searched.Location, only);
    if (why) *why = decided;
    if (result != BLOCK_FOUND) return false;
    std::memcpy(searched.Stored, &local, HalStructSize);
    found = &searched;
  }
  HAL_STRUCT stored;
  std::memcpy(&stored, found->Stored, HalStructSize);
  stored = StoredRecord(ctx.Record, stored, preserve);
  const int result = found->Format->PlanWrite(reinterpret_cast<const std::uint8_t*>(&stored), image,
                                              size, *found->Location, change, &decided);
  if (why) *why = decided;
  return result == BLOCK_FOUND;
}

bool FindHalBlock(const std::uint8_t* image, std::size_t size, FoundBlock* found, Reason* why,
                  const ImageFormat* only) {
  HAL_STRUCT local;
  *why = Reason::NoConfigData;
  if (FindInFormats(image, size, local, why, &found->Format, &found->Location, only) != BLOCK_FOUND)
    return false;
  std::memcpy(found->Stored, &local, HalStructSize);
  return true;
}

std::unique_ptr<ImageRewrite> RewriteHalStore(const ConfigContext& ctx, const PieceSource& image,
                                              std::uint64_t size, bool preserve,
                                              const FoundBlock& found, Reason* why) {
  *why = Reason::NoConfigData;
  if (!found.Format || !found.Location || !found.Format->NewRewrite) return nullptr;
  HAL_STRUCT stored;
  std::memcpy(&stored, found.Stored, HalStructSize);
  stored = StoredRecord(ctx.Record, stored, preserve);
  return found.Format->NewRewrite(reinterpret_cast<const std::uint8_t*>(&stored), *found.Location,
                                  image, size, why);
}

}  // namespace qvd
