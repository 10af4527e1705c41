/*
 * Places configuration blocks in byte images and checks what the raw search and the raw write make
 * of them. Find wraps the search and also checks that the record equals the image bytes at the
 * reported offset, or that no location comes out when no block is found. A table of sound, damaged
 * and doubled blocks uses it first, then sweeps over offsets and sizes. The search images start as
 * filler without a '6', so a candidate exists only where a test puts one.
 */
#include <gtest/gtest.h>

#include <string>

#include "raw_fixture.h"
#include "imagefiles/raw_image.h"

namespace qvd {
namespace {

using testing::Filler;
using testing::Order;
using testing::PutBlock;

struct Found {
  int Result;
  std::string Message;
  std::size_t Offset;
};

Found Find(const std::vector<std::uint8_t>& image) {
  Reason why = Reason::System;
  std::unique_ptr<BlockLocation> location;
  std::uint8_t record[66];
  // Offset starts at the largest size_t and keeps it unless a block is found, so it cannot pass
  // for a real position.
  Found found{FindRawBlock(image.data(), image.size(), record, &why, &location), "(none)",
              static_cast<std::size_t>(-1)};
  if (const char* text = ReasonText(why)) found.Message = text;
  if (found.Result == BLOCK_FOUND) {
    found.Offset = static_cast<RawLocation*>(location.get())->Offset;
    EXPECT_EQ(0, std::memcmp(record, image.data() + found.Offset, 66));
  } else {
    EXPECT_EQ(nullptr, location);
  }
  return found;
}

const std::string None = "The file does not contain any configuration data.";
const std::string Size = "The configuration data structure size is incorrect.";
const std::string Multiple = "The file contains multiple configuration data structures.";

TEST(RawImage, Cases) {
  struct Case {
    const char* What;
    std::size_t Size;
    void (*Build)(std::vector<std::uint8_t>&);
    int Result;
    // Compared on success too: a search that finds one block and meets nothing wrong still reports
    // the no-data text, hence None beside result 1.
    const std::string& Message;
    std::size_t Offset;
  };
  const Case cases[] = {
      {"exactly one block", 66, [](auto& i) { PutBlock(i, 0, Order::Little); }, 1, None, 0},
      {"65 bytes", 65, [](auto& i) { std::memcpy(i.data(), &DefaultRecord, 65); }, 0, None, 0},
      {"empty", 0, [](auto&) {}, 0, None, 0},
      {"block ends at the end", 1000, [](auto& i) { PutBlock(i, 934, Order::Little); }, 1, None,
       934},
      {"big-endian block", 500, [](auto& i) { PutBlock(i, 77, Order::Big); }, 1, None, 77},
      {"ID followed by a non-zero byte", 300,
       [](auto& i) {
         PutBlock(i, 10, Order::Little);
         // Image byte 22 is byte 12 of the ID field, right after the 12 characters of text; the ID
         // matches only if it is zero.
         i[10 + 12] = ' ';
       },
       0, None, 0},
      {"bytes 13 to 15 of the ID field do not matter", 300,
       [](auto& i) {
         PutBlock(i, 10, Order::Little);
         i[23] = 'A', i[24] = 'B', i[25] = 'C';
       },
       1, None, 10},
      {"EndianDetect 0 is ignored silently", 300,
       [](auto& i) {
         PutBlock(i, 10, Order::Little);
         i[26] = i[27] = 0;
       },
       0, None, 0},
      {"wrong size alone", 300, [](auto& i) { PutBlock(i, 10, Order::Little, 64); }, -1, Size, 0},
      {"big-endian size stored little-endian", 300,
       [](auto& i) {
         PutBlock(i, 10, Order::Big);
         // StructSize is at block byte 18, here image bytes 28 and 29. Read in the block's
         // big-endian order, 42 00 is 0x4200 = 16896, not 66.
         i[28] = 0x42, i[29] = 0x00;
       },
       -1, Size, 0},
      {"wrong size, then a valid block", 300,
       [](auto& i) {
         PutBlock(i, 3, Order::Little, 67);
         PutBlock(i, 150, Order::Big);
       },
       1, Size, 150},  // the earlier message stays
      {"valid block, then a wrong size", 300,
       [](auto& i) {
         PutBlock(i, 3, Order::Little);
         PutBlock(i, 150, Order::Little, 0);
       },
       1, None, 3},
      {"two valid blocks far apart", 3 << 20,
       [](auto& i) {
         PutBlock(i, 5, Order::Little);
         PutBlock(i, (3 << 20) - 66, Order::Big);
       },
       -1, Multiple, 0},
      {"an ID cut off by the end", 100,
       [](auto& i) { std::memcpy(i.data() + 40, &DefaultRecord, 60); }, 0, None, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> image = Filler(c.Size);
    c.Build(image);
    const Found found = Find(image);
    EXPECT_EQ(c.Result, found.Result) << c.What;
    EXPECT_EQ(c.Message, found.Message) << c.What;
    if (c.Result == BLOCK_FOUND) {
      EXPECT_EQ(c.Offset, found.Offset) << c.What;
    }
  }
}

// Every offset and every length around the scan's 64-byte steps.
TEST(RawImage, FindsTheBlockAtEveryOffset) {
  // Sizes run from 66, where only offset 0 fits, to 199, where offsets 0 to 133 do, so the block's
  // start passes two 64-byte steps.
  for (std::size_t size = 66; size < 66 + 140; size += 7) {
    for (std::size_t at = 0; at + 66 <= size; ++at) {
      std::vector<std::uint8_t> image = Filler(size);
      PutBlock(image, at, Order::Little);
      const Found found = Find(image);
      ASSERT_EQ(BLOCK_FOUND, found.Result) << "size " << size << " at " << at;
      ASSERT_EQ(at, found.Offset) << "size " << size;
    }
  }
  // Many near misses ('6' ... 'X' with a wrong byte in between) before the block.
  std::vector<std::uint8_t> image = Filler(4096);
  for (std::size_t at = 0; at + 66 < 4000; at += 13) {
    PutBlock(image, at, Order::Little);
    // The blocks overlap, but each keeps its first 13 bytes, so the '?' inside the ID text
    // survives the next one. The last starts at 3926 and ends at 3992, clear of the intact block
    // at 4010.
    image[at + 5] = '?';
  }
  PutBlock(image, 4010, Order::Little);
  EXPECT_EQ(4010u, Find(image).Offset);
}

TEST(RawImage, WriteChangesExactlyTheBlock) {
  std::vector<std::uint8_t> image = Filler(1000);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 1);
  PutBlock(image, 321, Order::Little);
  const std::vector<std::uint8_t> before = image;
  std::uint8_t record[66];
  std::memcpy(record, image.data() + 321, 66);
  record[30] = 0x99;
  record[65] = 0x77;
  std::size_t size = image.size();
  Reason why = Reason::System;
  // The capacity equals the size: the block is replaced in place and needs no spare room.
  ASSERT_EQ(BLOCK_FOUND, WriteRawBlock(record, image.data(), &size, size, &why));
  EXPECT_EQ(1000u, size);
  for (std::size_t i = 0; i < image.size(); ++i) {
    const bool inBlock = i >= 321 && i < 387;
    EXPECT_EQ(inBlock ? record[i - 321] : before[i], image[i]) << i;
  }
  // No block: the result and message of the search, nothing written.
  std::vector<std::uint8_t> empty = Filler(200);
  size = empty.size();
  EXPECT_EQ(BLOCK_NONE, WriteRawBlock(record, empty.data(), &size, size, &why));
  EXPECT_EQ(None, ReasonText(why));
  EXPECT_EQ(Filler(200), empty);
}

}  // namespace
}  // namespace qvd
