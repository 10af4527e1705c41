// The S-record rewrite in a buffer (WriteSRecordBlock) against the plain
// reference (srecord_reference.h), for the record found and changed ones:
// with room to spare it gives the reference's rewrite and the plan
// (PlanSRecordWrite) applied to the text gives the same, with just enough
// room too, with too little it is refused and changes nothing; a rewritten
// text yields its record again; every search gives a reason of its own.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "srecord_reference.h"

namespace qvd::fuzz {
namespace {

// The rewrite of stored into a buffer of room bytes (the text's length at
// least) that holds the text: expected when it fits, else refused with the
// buffer untouched. Returns the buffer, with the rewrite's length in
// *length when it was written (the buffer then ends there), 0 when it was
// refused.
const std::uint8_t* WriteInBuffer(const Bytes& text, const std::uint8_t* stored, std::size_t room,
                                  const Bytes& expected, ExactBuffer* memory, std::size_t* length) {
  const std::size_t capacity = std::max(room, text.size());
  std::uint8_t* const buffer = memory->Take(capacity);
  std::copy(text.begin(), text.end(), buffer);
  std::memset(buffer + text.size(), 0xEE, capacity - text.size());
  *length = text.size();
  Reason why = Reason::System;
  const int written = WriteSRecordBlock(stored, buffer, length, capacity, &why);
  if (expected.size() > capacity) {
    Check(written == BLOCK_INVALID && why == Reason::RewriteTooLarge,
          "an oversized rewrite was not refused");
    Check(*length == text.size() && std::equal(text.begin(), text.end(), buffer) &&
              std::all_of(buffer + text.size(), buffer + capacity,
                          [](std::uint8_t b) { return b == 0xEE; }),
          "a refused rewrite changed the buffer");
    *length = 0;
    return buffer;
  }
  Check(written == BLOCK_FOUND, "the rewrite failed");
  Check(*length == expected.size() && std::equal(expected.begin(), expected.end(), buffer),
        "the rewrite differs from the reference");
  // From here on the buffer is as long as the rewrite.
  return memory->Take(*length);
}

// The plan of the same store applied to the text gives what the rewrite
// with room to spare gave (length 0: it was refused).
void PlanAgrees(const Bytes& text, const std::uint8_t* stored, const BlockLocation& location,
                const std::uint8_t* buffer, std::size_t length) {
  ImageChange change;
  Reason why = Reason::System;
  const int planned = PlanSRecordWrite(stored, text.data(), text.size(), location, &change, &why);
  Check(planned == (length ? BLOCK_FOUND : BLOCK_INVALID), "the plan and the rewrite disagree");
  if (!length) return;
  const std::size_t size = text.size();
  Check(change.Offset <= size && change.Removed <= size - change.Offset,
        "the plan reaches past the text");
  const std::size_t at = static_cast<std::size_t>(change.Offset);
  const std::size_t after = at + change.Removed;
  const std::size_t added = change.Bytes.size();
  Check(change.NewSize(size) == length && std::equal(text.begin(), text.begin() + at, buffer) &&
            std::equal(change.Bytes.begin(), change.Bytes.end(), buffer + at) &&
            std::equal(text.begin() + after, text.end(), buffer + at + added),
        "the plan applied differs from the rewrite");
}

void CheckWrites(const Bytes& text, std::uint8_t salt) {
  std::uint8_t record[HalStructSize];
  Reason why = Reason::System;
  std::unique_ptr<BlockLocation> location;
  const int found = FindSRecordBlock(text.data(), text.size(), record, &why, &location);
  Check(why != Reason::System, "a search gave the system's reason");
  if (found != BLOCK_FOUND) {
    Check(location == nullptr, "a location without a block");
    return;
  }
  const RefImage& ref = RefParse(text);
  Check(ref.Result == BLOCK_FOUND, "result differs from the reference");
  // The room a rewrite needs does not depend on the record, nor does the
  // way a plan is made: the salt chooses the store also tried with just
  // enough room and one byte less, and the one whose plan is applied
  // (srecord_store_fuzz.cpp checks the plans of all three against the
  // reference).
  const int edge = (salt >> 2) % 3;
  const int planned = (salt >> 4) % 3;
  static Bytes expected;
  RefRewrite(ref, record, &expected);
  static ExactBuffer spareMemory, edgeMemory;
  for (int variant = 0; variant < 3; ++variant) {
    std::uint8_t stored[HalStructSize];
    StoredVariant(record, variant, salt, stored);
    RefRewriteBlock(ref, stored, &expected);
    std::size_t length = 0;
    const std::uint8_t* const buffer =
        WriteInBuffer(text, stored, text.size() + SaveHeadroom, expected, &spareMemory, &length);
    if (variant == planned) PlanAgrees(text, stored, *location, buffer, length);
    // (A changed record may hold a block of its own.)
    if (length && variant == 0) {
      std::uint8_t yielded[HalStructSize];
      Check(FindSRecordBlock(buffer, length, yielded, &why, nullptr) == BLOCK_FOUND &&
                std::memcmp(yielded, stored, HalStructSize) == 0,
            "a rewritten text does not yield its record");
    }
    // (A rewrite no longer than the text has the text's room, which is
    // just enough or more.)
    if (variant == edge) {
      WriteInBuffer(text, stored, expected.size(), expected, &edgeMemory, &length);
      if (expected.size() > text.size())
        WriteInBuffer(text, stored, expected.size() - 1, expected, &edgeMemory, &length);
    }
  }
}

}  // namespace
}  // namespace qvd::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t salt = 0;
  const qvd::fuzz::Bytes text = qvd::fuzz::TextOf(data, size, qvd::fuzz::ShortRecipes, &salt);
  qvd::fuzz::CheckWrites(text, salt);
  return 0;
}
