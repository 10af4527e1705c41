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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OffsetsFollowTheirBytes(data, size);
  qvd::fuzz::PlanAgreesWithWrite(data, size, qvd::FindPrcBlock, qvd::WritePrcBlock,
                                 qvd::PlanPrcWrite);
  return qvd::fuzz::FindAndRewrite(data, size, qvd::FindPrcBlock, qvd::WritePrcBlock);
}
