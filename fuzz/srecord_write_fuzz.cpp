// The S-record rewrite in a buffer (WriteSRecordBlock) against the plain
// reference (srecord_reference.h), for the record found and changed ones:
// with room to spare it gives the reference's rewrite, with just enough too,
// with too little it is refused and changes nothing; its plan applied to
// the text gives the same; a rewritten text yields its record again.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_common.h"
#include "plan_check.h"
#include "srecord_reference.h"

namespace qvd::fuzz {
namespace {

void CheckWrites(const Bytes& text, std::uint8_t salt) {
  std::uint8_t record[HalStructSize];
  Reason why = Reason::System;
  if (FindSRecordBlock(text.data(), text.size(), record, &why, nullptr) != BLOCK_FOUND) return;
  const RefImage ref = RefParse(text);
  Check(ref.Result == BLOCK_FOUND, "result differs from the reference");
  for (int variant = 0; variant < 3; ++variant) {
    std::uint8_t stored[HalStructSize];
    StoredVariant(record, variant, salt, stored);
    const Bytes expected = RefRewrite(ref, stored);
    // The rewrite in a buffer, with room to spare, just enough or too little.
    const std::size_t rooms[] = {text.size() + SaveHeadroom, expected.size(),
                                 expected.size() ? expected.size() - 1 : 0};
    for (std::size_t room : rooms) {
      Bytes buffer(text);
      buffer.resize(std::max(room, text.size()), 0xEE);
      const Bytes before = buffer;
      std::size_t length = text.size();
      Reason writeWhy = Reason::System;
      const int written = WriteSRecordBlock(stored, buffer.data(), &length,
                                            room < text.size() ? text.size() : room, &writeWhy);
      if (expected.size() > std::max(room, text.size())) {
        Check(written == BLOCK_INVALID && writeWhy == Reason::RewriteTooLarge,
              "an oversized rewrite was not refused");
        Check(length == text.size() && buffer == before, "a refused rewrite changed the buffer");
      } else {
        Check(written == BLOCK_FOUND, "the rewrite failed");
        Check(length == expected.size() &&
                  std::equal(expected.begin(), expected.end(), buffer.begin()),
              "the rewrite differs from the reference");
      }
    }
  }
}

}  // namespace
}  // namespace qvd::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t salt = 0;
  const qvd::fuzz::Bytes text = qvd::fuzz::TextOf(data, size, &salt);
  qvd::fuzz::CheckWrites(text, salt);
  qvd::fuzz::PlanAgreesWithWrite(text.data(), text.size(), qvd::FindSRecordBlock,
                                 qvd::WriteSRecordBlock, qvd::PlanSRecordWrite);
  return qvd::fuzz::FindAndRewrite(text.data(), text.size(), qvd::FindSRecordBlock,
                                   qvd::WriteSRecordBlock);
}
