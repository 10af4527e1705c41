// Moving the record between the bytes of a program image and the
// configuration: the formats tried in their order (image_format.h), the
// record in the image's own byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imagefiles/image_format.h"
#include "model/config_context.h"

namespace qvd {

// Loads the record of the one block found in the image into ctx (in the
// machine's order); ctx is unchanged when none is. why: the reason of the
// result, as the format that decided gave it (may be nullptr to ignore).
bool LoadHalBlock(ConfigContext& ctx, const std::uint8_t* image, std::size_t size, Reason* why);
// The same, keeping what was found in *found (may be nullptr) for a store
// into these bytes. format: the one format to read the image as (its
// NotInFormat where it finds nothing), or nullptr for every format in order.
bool LoadHalBlock(ConfigContext& ctx, const std::uint8_t* image, std::size_t size, Reason* why,
                  FoundBlock* found, const ImageFormat* format = nullptr);
// Writes ctx's record into the image's block. The image buffer has room
// for capacity bytes (the file layer gives size + 65,536); *size is updated
// when a format rebuilds the image. preserve keeps the image's display
// buffer address.
bool StoreHalBlock(const ConfigContext& ctx, std::uint8_t* image, std::size_t* size,
                   std::size_t capacity, bool preserve, Reason* why);
// What StoreHalBlock would change in the image, without changing it: the
// file layer writes only that. False with the reason when it would fail.
// found: what LoadHalBlock found in these very bytes, or nullptr to search
// (as format alone where that is given, as LoadHalBlock does).
bool PlanHalStore(const ConfigContext& ctx, const std::uint8_t* image, std::size_t size,
                  bool preserve, ImageChange* change, Reason* why,
                  const FoundBlock* found = nullptr, const ImageFormat* format = nullptr);

// The search of LoadHalBlock without a configuration: what was found into
// *found (the record as the image stores it). False with the reason when
// the image holds no usable block.
bool FindHalBlock(const std::uint8_t* image, std::size_t size, FoundBlock* found, Reason* why,
                  const ImageFormat* format = nullptr);

// For an image too large to hold whose format rewrites it whole on a store
// (ImageFormat::NewRewrite): the new image with ctx's record stored, made
// from the old image (size bytes, read in pieces from image) as it is read.
// found: what the search found in that image. nullptr with the reason when
// the store would fail or the format makes no such rewrite.
std::unique_ptr<ImageRewrite> RewriteHalStore(const ConfigContext& ctx, const PieceSource& image,
                                              std::uint64_t size, bool preserve,
                                              const FoundBlock& found, Reason* why);

}  // namespace qvd
