// The S-record stores against the plain reference (srecord_reference.h): for
// the record found and changed ones, the planned change applied to the text
// must give the reference's rewrite, and so must the rewrite made as it is
// read. srecord_write_fuzz.cpp checks the rewrite in a buffer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "srecord_reference.h"

namespace qvd::fuzz {
namespace {

void CheckStores(const Bytes& text, std::uint8_t salt) {
  std::uint8_t record[HalStructSize];
  Reason why = Reason::System;
  std::unique_ptr<BlockLocation> location;
  if (FindSRecordBlock(text.data(), text.size(), record, &why, &location) != BLOCK_FOUND) return;
  const RefImage& ref = RefParse(text);
  Check(ref.Result == BLOCK_FOUND, "result differs from the reference");
  const SRecordLocation& at = AsFound(location);

  // Stores of the record found and of changed ones.
  static Bytes expected;
  RefRewrite(ref, record, &expected);
  for (int variant = 0; variant < 3; ++variant) {
    std::uint8_t stored[HalStructSize];
    StoredVariant(record, variant, salt, stored);
    RefRewriteBlock(ref, stored, &expected);

    // The plan: the part of the rewrite that differs.
    ImageChange change;
    Reason planWhy = Reason::System;
    const int planned =
        PlanSRecordWrite(stored, text.data(), text.size(), *location, &change, &planWhy);
    if (expected.size() > text.size() + SaveHeadroom) {
      Check(planned == BLOCK_INVALID && planWhy == Reason::RewriteTooLarge,
            "an oversized plan was not refused");
    } else {
      Check(planned == BLOCK_FOUND, "the plan failed");
      const RefChange reference = RefDifference(text, expected);
      Check(change.Offset == reference.Offset && change.Removed == reference.Removed &&
                change.Bytes.size() == reference.Added &&
                std::equal(change.Bytes.begin(), change.Bytes.end(),
                           expected.begin() + reference.Offset),
            "the plan is not the difference of the rewrite");
      if (at.Canonical) Check(change.KeepsLength(), "an in-place plan changes the length");
    }

    // The rewrite made as it is read.
    std::size_t length = 0;
    const std::uint8_t* const streamed =
        RewriteInPieces(text, stored, *location, std::size_t{1} + salt % 97, &length);
    Check((streamed != nullptr) == (expected.size() <= text.size() + SaveHeadroom),
          "a rewrite made as it is read is refused otherwise");
    Check(!streamed ||
              (length == expected.size() && std::equal(expected.begin(), expected.end(), streamed)),
          "the rewrite made as it is read differs");
  }
}

}  // namespace
}  // namespace qvd::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t salt = 0;
  const qvd::fuzz::Bytes text = qvd::fuzz::TextOf(data, size, qvd::fuzz::ShortRecipes, &salt);
  qvd::fuzz::CheckStores(text, salt);
  return 0;
}
