// The S-record search with the stream judged in windows of every size gives
// what the search with its own windows gives: result, reason, record and
// location (srecord_fuzz.cpp checks that one against the reference).
#include <cstdint>
#include <cstring>
#include <memory>

#include "srecord_reference.h"

namespace qvd::fuzz {
namespace {

void CheckWindows(const Bytes& text, std::uint8_t salt) {
  std::uint8_t record[HalStructSize];
  Reason why = Reason::System;
  std::unique_ptr<BlockLocation> location;
  const int found = FindSRecordBlock(text.data(), text.size(), record, &why, &location);

  // Every window size gives the same: of one or two bytes, of 65 to 67
  // (about a block's length) and two more, all chosen by the salt.
  const std::size_t chunks[] = {std::size_t{1} + (salt & 1), std::size_t{65} + (salt >> 1) % 3,
                                std::size_t{1} + salt, std::size_t{100} + salt * 7u};
  for (std::size_t chunk : chunks) {
    std::uint8_t again[HalStructSize];
    Reason againWhy = Reason::System;
    std::unique_ptr<BlockLocation> againLocation;
    const int result = FindSRecordBlockInWindows(text.data(), text.size(), again, &againWhy,
                                                 &againLocation, chunk);
    Check(result == found && againWhy == why, "the result depends on the window size");
    if (found == BLOCK_FOUND) {
      Check(std::memcmp(again, record, HalStructSize) == 0,
            "the record depends on the window size");
      SameLocation(AsFound(location), AsFound(againLocation));
    }
  }
}

}  // namespace
}  // namespace qvd::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t salt = 0;
  const qvd::fuzz::Bytes text = qvd::fuzz::TextOf(data, size, qvd::fuzz::WindowRecipes, &salt);
  qvd::fuzz::CheckWindows(text, salt);
  return 0;
}
