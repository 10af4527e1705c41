#include <gtest/gtest.h>

#include <string>

#include "block_fixture.h"
#include "imagefiles/prc_image.h"
#include "imagefiles/raw_image.h"
#include "raw_fixture.h"
#include "imagefiles/hal_block.h"
#include "imagefiles/image_format.h"
#include "model/config_context.h"

namespace qvd {
namespace {

using testing::Filler;
using testing::Order;
using testing::PutBlock;

constexpr std::size_t At = 200;  // where the tests put their block

// A big-endian image: CLKI 25000 kHz (00 00 61 A8), register address bytes
// 00 0D FF E0, display buffer 00 0C 00 00, frame rate 00 48.
std::vector<std::uint8_t> BigEndianImage() {
  std::vector<std::uint8_t> image = Filler(1024);
  PutBlock(image, At, Order::Big);
  const std::uint8_t values[] = {0x00, 0x00, 0x61, 0xA8, 0x00, 0x0C, 0x00,
                                 0x00, 0x00, 0x0D, 0xFF, 0xE0, 0x00, 0x48};
  std::memcpy(image.data() + At + 52, values, sizeof values);
  image[At + 20 + 0x04] = 0x4F;  // 640 pixels wide
  return image;
}

bool Store(ConfigContext& ctx, std::vector<std::uint8_t>& image, bool preserve,
           std::string* message) {
  std::size_t size = image.size();
  image.resize(size + SaveHeadroom);
  Reason why = Reason::System;
  const bool stored = StoreHalBlock(ctx, image.data(), &size, image.size(), preserve, &why);
  image.resize(size);
  const char* text = ReasonText(why);
  if (message) *message = text ? text : "(none)";
  return stored;
}

TEST(HalBlock, LoadsABigEndianImageByteSwapped) {
  ConfigContext ctx;
  const std::vector<std::uint8_t> image = BigEndianImage();
  Reason why = Reason::System;
  ASSERT_TRUE(LoadHalBlock(ctx, image.data(), image.size(), &why));
  EXPECT_EQ(25000u, ctx.Record.ClkiKhz);
  EXPECT_EQ(25000000u, ctx.GetSetting(2));
  EXPECT_EQ(0xE0FF0D00u, ctx.GetSetting(3));  // kept in the image's order
  EXPECT_EQ(0x000C0000u, ctx.GetSetting(4));
  EXPECT_EQ(0x48u, ctx.GetSetting(5));
  EXPECT_EQ(640u, ctx.GetSetting(34));
  EXPECT_EQ(EndianLittle, ctx.Record.EndianDetect);
  EXPECT_EQ(66, ctx.Record.StructSize);
  EXPECT_TRUE(LoadHalBlock(ctx, image.data(), image.size(), nullptr));  // message may be left out
}

TEST(HalBlock, BigEndianRoundTrip) {
  ConfigContext ctx;
  std::vector<std::uint8_t> image = BigEndianImage();
  ASSERT_TRUE(LoadHalBlock(ctx, image.data(), image.size(), nullptr));
  ctx.SetSetting(2, 33333000);  // 8235h kHz
  ctx.SetSetting(4, 0x00123456);
  ctx.SetSetting(3, 0x11223344);  // stored as it is: the image reads 44 33 22 11
  ctx.SetSetting(5, 0x0102);
  ctx.SetSetting(23, 2);
  const std::vector<std::uint8_t> before = image;
  std::string message;
  ASSERT_TRUE(Store(ctx, image, false, &message));
  ASSERT_EQ(before.size(), image.size());
  const std::uint8_t expected[] = {0x12, 0x34, 0x00, 0x42};
  EXPECT_EQ(0, std::memcmp(image.data() + At + 16, expected, 4));
  const std::uint8_t values[] = {0x00, 0x00, 0x82, 0x35, 0x00, 0x12, 0x34,
                                 0x56, 0x44, 0x33, 0x22, 0x11, 0x01, 0x02};
  EXPECT_EQ(0, std::memcmp(image.data() + At + 52, values, sizeof values));
  EXPECT_EQ(0x60, image[At + 20 + 0x02]);  // 2 bpp, high performance kept
  for (std::size_t i = 0; i < image.size(); ++i) {
    if (i < At || i >= At + 66) {
      ASSERT_EQ(before[i], image[i]) << i;
    }
  }
  // Loaded again it gives back what was edited.
  ConfigContext again;
  ASSERT_TRUE(LoadHalBlock(again, image.data(), image.size(), nullptr));
  EXPECT_EQ(0, std::memcmp(&again.Record, &ctx.Record, sizeof ctx.Record));
}

TEST(HalBlock, StoreWritesTheContextHeaderAndKeepsEachImagesOrder) {
  ConfigContext ctx;  // little-endian context, stored into a little-endian image
  std::vector<std::uint8_t> image = Filler(400);
  PutBlock(image, At, Order::Little);
  image[At + 13] = 'Z';  // the image's ID field tail is replaced by the context's
  ASSERT_TRUE(Store(ctx, image, false, nullptr));
  EXPECT_EQ(0, std::memcmp(image.data() + At, &ctx.Record, 66));
}

TEST(HalBlock, PreserveKeepsTheImagesDisplayBufferAddress) {
  for (const Order order : {Order::Little, Order::Big}) {
    ConfigContext ctx;
    ctx.SetSetting(4, 0x00ABCDEF);
    ctx.SetSetting(3, 0x99999999);
    std::vector<std::uint8_t> image = Filler(400);
    PutBlock(image, At, order);
    const std::uint8_t address[] = {0xDE, 0xAD, 0xBE, 0xEF};
    std::memcpy(image.data() + At + 56, address, 4);
    ASSERT_TRUE(Store(ctx, image, true, nullptr));
    EXPECT_EQ(0, std::memcmp(image.data() + At + 56, address, 4));
    EXPECT_EQ(0x99, image[At + 60]);  // the register address is not preserved
    // Without the flag the context's address goes in, in the image's order.
    ASSERT_TRUE(Store(ctx, image, false, nullptr));
    const std::uint8_t little[] = {0xEF, 0xCD, 0xAB, 0x00}, big[] = {0x00, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(0, std::memcmp(image.data() + At + 56, order == Order::Big ? big : little, 4));
  }
}

TEST(HalBlock, FailuresChangeNothing) {
  struct Case {
    const char* What;
    void (*Build)(std::vector<std::uint8_t>&);
    std::string Message;
  };
  const Case cases[] = {
      {"no block", [](auto&) {}, "The file does not contain any configuration data."},
      {"wrong size", [](auto& i) { PutBlock(i, At, Order::Little, 70); },
       "The configuration data structure size is incorrect."},
      {"two blocks",
       [](auto& i) {
         PutBlock(i, 0, Order::Little);
         PutBlock(i, At, Order::Big);
       },
       "The file contains multiple configuration data structures."},
  };
  for (const Case& c : cases) {
    ConfigContext ctx;
    ctx.SetSetting(34, 640);
    const HAL_STRUCT before = ctx.Record;
    std::vector<std::uint8_t> image = Filler(400);
    c.Build(image);
    const std::vector<std::uint8_t> original = image;
    Reason why = Reason::System;
    EXPECT_FALSE(LoadHalBlock(ctx, image.data(), image.size(), &why)) << c.What;
    const char* message = ReasonText(why);
    EXPECT_EQ(c.Message, message ? message : "(none)") << c.What;
    EXPECT_EQ(0, std::memcmp(&before, &ctx.Record, sizeof before)) << c.What;
    std::string stored;
    EXPECT_FALSE(Store(ctx, image, false, &stored)) << c.What;
    EXPECT_EQ(c.Message, stored) << c.What;
    EXPECT_EQ(original, image) << c.What;
  }
}

// A PRC file whose DATA section holds a block at plain offset `at`; the
// section is coded as literal pieces of 128 bytes.
test::Bytes PrcWithBlockAt(std::size_t at, const test::Bytes& block) {
  test::Bytes plain(at, 0x11);
  plain.insert(plain.end(), block.begin(), block.end());
  plain.resize(plain.size() + 40, 0x22);
  const test::Bytes sections[3] = {plain, {}, {}};
  return test::MakePrc({{"data", 0, test::DataResource(0, sections, {})}});
}

// The record as the PRC format decodes it from the file.
test::Bytes DecodedPrcRecord(const test::Bytes& file) {
  test::Bytes record(66);
  Reason why = Reason::System;
  EXPECT_EQ(BLOCK_FOUND, FindPrcBlock(file.data(), file.size(), record.data(), &why, nullptr));
  return record;
}

TEST(HalBlock, RawLookAlikeInCompressedPrcDataIsNotTheBlock) {
  // At plain offset 88 the first 40 bytes of the block end the first literal
  // piece: ID, byte order and size stand plain in the file, the rest follows
  // a piece header.
  const test::Bytes block = test::Block(0x30);
  test::Bytes file = PrcWithBlockAt(88, block);
  ASSERT_EQ(BLOCK_FOUND, FindRawBlock(file.data(), file.size(), nullptr, nullptr, nullptr));
  ConfigContext ctx;
  ASSERT_TRUE(LoadHalBlock(ctx, file.data(), file.size(), nullptr));
  EXPECT_EQ(0, std::memcmp(&ctx.Record, block.data(), 66));
  ctx.SetSetting(34, 640);
  ASSERT_TRUE(Store(ctx, file, false, nullptr));
  EXPECT_EQ(0, std::memcmp(&ctx.Record, DecodedPrcRecord(file).data(), 66));
}

TEST(HalBlock, PlainBlockInsidePrcDataStaysRaw) {
  // Wholly inside the first literal piece: patched in place, length kept.
  const test::Bytes block = test::Block(0x30);
  test::Bytes file = PrcWithBlockAt(10, block);
  const test::Bytes before = file;
  ConfigContext ctx;
  ASSERT_TRUE(LoadHalBlock(ctx, file.data(), file.size(), nullptr));
  ctx.SetSetting(34, 640);
  ASSERT_TRUE(Store(ctx, file, false, nullptr));
  ASSERT_EQ(before.size(), file.size());
  std::size_t changed = 0;
  for (std::size_t i = 0; i < file.size(); ++i) changed += file[i] != before[i];
  EXPECT_GT(changed, 0u);
  EXPECT_LE(changed, 66u);
  EXPECT_EQ(0, std::memcmp(&ctx.Record, DecodedPrcRecord(file).data(), 66));
}

}  // namespace
}  // namespace qvd
