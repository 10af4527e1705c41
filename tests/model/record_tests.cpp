/*
 * Pins the byte layout of the 66-byte default HAL_STRUCT record, its byte-order swap, and how
 * ConfigContext starts from it and lends out text buffers. The byte comparisons read the record as
 * it lies in memory, so they hold on a little-endian host with no padding in the struct. The
 * buffer tests show how long a returned pointer keeps its text.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "model/config_context.h"

namespace qvd {
namespace {

TEST(Record, DefaultRecordBytes) {
  // StructSize 0x42 is 66, the sum of 16 + 2 + 2 + 32 register bytes + 4 + 4 + 4 + 2.
  const std::uint8_t expected[66] = {
      '6',  '2',  '8',  '1',  ' ',  'H',  'A',  'L',  ' ',  'E',  'X',  'E',
      0,    0,    0,    0,  // IdString
      0x34, 0x12,           // EndianDetect
      0x42, 0x00,           // StructSize
      0x00, 0x04, 0x20, 0x07, 0x27, 0xEF, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x03, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0x17, 0x00, 0x00,  // ClkiKhz 6000
      0x00, 0x00, 0x0D, 0x00,  // DisplayBufferAddress
      0x46, 0x00, 0x00, 0x00,  // RegisterAddress
      0x00, 0x00,              // FrameRate
  };
  EXPECT_EQ(0, std::memcmp(&DefaultRecord, expected, sizeof expected));
}

TEST(Record, SwapRecordOrderReversesOnlyTheMultiByteValues) {
  HAL_STRUCT record = DefaultRecord;
  // The default 0 looks the same swapped or not, so a value with unequal bytes is needed.
  record.FrameRate = 0x0046;
  SwapRecordOrder(record);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  const std::uint8_t endian[] = {0x12, 0x34, 0x00, 0x42};
  EXPECT_EQ(0, std::memcmp(bytes + 16, endian, 4));
  const std::uint8_t clki[] = {0x00, 0x00, 0x17, 0x70, 0x00, 0x0D, 0x00,
                               0x00, 0x46, 0x00, 0x00, 0x00, 0x00, 0x46};
  EXPECT_EQ(0, std::memcmp(bytes + 52, clki, sizeof clki));  // RegisterAddress untouched
  EXPECT_EQ(0, std::memcmp(bytes, &DefaultRecord, 16));
  EXPECT_EQ(0, std::memcmp(record.Regs, DefaultRecord.Regs, RegisterCount));
  EXPECT_TRUE(IsBigEndianRecord(record));
  // A second swap must restore the record, so the function is its own inverse.
  SwapRecordOrder(record);
  HAL_STRUCT expected = DefaultRecord;
  expected.FrameRate = 0x0046;
  EXPECT_EQ(0, std::memcmp(&record, &expected, sizeof record));
  EXPECT_FALSE(IsBigEndianRecord(record));
}

TEST(Context, StartsWithTheDefaults) {
  ConfigContext ctx;
  EXPECT_EQ(0, std::memcmp(&ctx.Record, &DefaultRecord, sizeof ctx.Record));
  // Setting 2 is in Hz while the record holds kHz: 6000 * 1000 = 6000000.
  const std::pair<SettingId, std::uint32_t> cases[] = {{2, 6000000}, {3, 0x46}, {4, 0x000D0000},
                                                       {5, 0},       {6, 500},  {7, 0}};
  for (const auto& [id, value] : cases) EXPECT_EQ(value, ctx.GetSetting(id)) << "setting " << id;
  EXPECT_FALSE(ctx.Format2Requested);
}

TEST(Context, ScratchRingReusesTheFirstBufferOnThe17thCall) {
  ConfigContext ctx;
  char* first = ctx.ScratchText();
  std::strcpy(first, "kept");
  // Starts at 2 because the call above was the first.
  for (int i = 2; i <= 16; ++i) {
    char* buffer = ctx.ScratchText();
    EXPECT_NE(first, buffer) << "call " << i;
    EXPECT_EQ('\0', buffer[0]);
  }
  EXPECT_STREQ("kept", first);  // still valid after 15 further texts
  char* again = ctx.ScratchText();
  EXPECT_EQ(first, again);
  EXPECT_EQ('\0', again[0]);
}

// Each call empties the one buffer, so text from an earlier call is lost.
TEST(Context, TextBufferIsSharedAndEmptied) {
  ConfigContext ctx;
  char* text = ctx.TextBuffer();
  std::strcpy(text, "x");
  EXPECT_EQ(text, ctx.TextBuffer());
  EXPECT_EQ('\0', text[0]);
}

}  // namespace
}  // namespace qvd
