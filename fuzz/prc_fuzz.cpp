#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_common.h"
#include "plan_check.h"
#include "imagefiles/prc_image.h"

namespace {

std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// After a rewrite every resource but DATA still finds its own bytes at the
// offset its entry gives: bytes the rewrite moved took their offsets along.
void OffsetsFollowTheirBytes(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> buffer(data, data + size);
  std::uint8_t record[qvd::HalStructSize];
  qvd::Reason why = qvd::Reason::System;
  if (qvd::FindPrcBlock(buffer.data(), size, record, &why, nullptr) != qvd::BLOCK_FOUND) return;
  record[40] ^= 0x5A;  // a different record, so that the resource is rebuilt
  buffer.resize(size + qvd::SaveHeadroom);
  std::size_t length = size;
  if (qvd::WritePrcBlock(record, buffer.data(), &length, buffer.size(), &why) != qvd::BLOCK_FOUND)
    return;
  const std::size_t count = static_cast<std::size_t>(data[76] << 8 | data[77]);
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint8_t* entry = data + 78 + 10 * k;
    if (std::memcmp(entry, "data", 4) == 0) {
      // Entries after the first "data" one are checked; it is the DATA
      // resource, and a later "data" entry is an ordinary resource.
      for (std::size_t j = k + 1; j < count; ++j) {
        const std::size_t from = Be32(data + 78 + 10 * j + 6);
        const std::size_t to = Be32(buffer.data() + 78 + 10 * j + 6);
        const std::size_t end = j + 1 < count ? Be32(data + 78 + 10 * (j + 1) + 6) : size;
        if (end < from || to > length || end - from > length - to) std::abort();
        if (std::memcmp(data + from, buffer.data() + to, end - from) != 0) std::abort();
      }
      for (std::size_t j = 0; j < k; ++j) {
        // Listed before DATA: it lies before it, and stays where it is.
        if (Be32(buffer.data() + 78 + 10 * j + 6) != Be32(data + 78 + 10 * j + 6)) std::abort();
      }
      return;
    }
  }
}

// The search in parts (the head, then the DATA resource it names, each in a
// buffer of its own) decides as the search of the whole file does, and a
// store that keeps the length, planned from the resource alone, is the
// whole file's plan within the resource.
void PartsAgreeWithTheWholeFile(const std::uint8_t* data, std::size_t size) {
  std::uint8_t whole[qvd::HalStructSize] = {}, parted[qvd::HalStructSize] = {};
  qvd::Reason wholeWhy = qvd::Reason::System, partWhy = qvd::Reason::System;
  std::unique_ptr<qvd::BlockLocation> wholeAt, partAt;
  const std::vector<std::uint8_t> image(data, data + size);
  const int expected = qvd::FindPrcBlock(image.data(), size, whole, &wholeWhy, &wholeAt);
  std::unique_ptr<qvd::PartSearch> search = qvd::NewPrcPartSearch(size);
  std::uint64_t offset = 0, length = 0;
  int result;
  {
    const std::vector<std::uint8_t> head(image);
    if (search->Head(head.data(), head.size(), &offset, &length)) {
      if (offset > size || length > size - offset) std::abort();
      const std::vector<std::uint8_t> part(
          image.begin() + static_cast<std::ptrdiff_t>(offset),
          image.begin() + static_cast<std::ptrdiff_t>(offset + length));
      result = search->Finish(part.data(), part.size(), parted, &partWhy, &partAt);
    } else {
      result = search->Finish(nullptr, 0, parted, &partWhy, &partAt);
    }
  }
  if (result != expected || partWhy != wholeWhy) std::abort();
  if (result != qvd::BLOCK_FOUND) return;
  if (std::memcmp(whole, parted, qvd::HalStructSize) != 0 || !partAt) std::abort();
  std::uint64_t heldAt = 0, heldLength = 0;
  partAt->Held(size, &heldAt, &heldLength);
  if (heldAt != offset || heldLength != length) std::abort();
  parted[40] ^= 0x5A;
  qvd::ImageChange fromWhole, fromPart;
  qvd::Reason why = qvd::Reason::System;
  if (qvd::PlanPrcWrite(parted, image.data(), size, *wholeAt, &fromWhole, &why) !=
          qvd::BLOCK_FOUND ||
      !fromWhole.KeepsLength())
    return;
  const std::vector<std::uint8_t> part(
      image.begin() + static_cast<std::ptrdiff_t>(offset),
      image.begin() + static_cast<std::ptrdiff_t>(offset + length));
  if (qvd::PlanPrcWrite(parted, part.data(), part.size(), *partAt, &fromPart, &why) !=
          qvd::BLOCK_FOUND ||
      fromPart.Offset + offset != fromWhole.Offset || fromPart.Removed != fromWhole.Removed ||
      fromPart.Bytes != fromWhole.Bytes)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OffsetsFollowTheirBytes(data, size);
  PartsAgreeWithTheWholeFile(data, size);
  qvd::fuzz::PlanAgreesWithWrite(data, size, qvd::FindPrcBlock, qvd::WritePrcBlock,
                                 qvd::PlanPrcWrite);
  return qvd::fuzz::FindAndRewrite(data, size, qvd::FindPrcBlock, qvd::WritePrcBlock);
}
