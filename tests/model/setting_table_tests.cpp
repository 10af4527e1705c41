/*
 * Checks the constant SettingTable and the helpers that read it against values spelled out in the
 * tests. FindSetting turns an id into its row, and ids run from 1 to SettingCount in row order, so
 * a row index is the id minus one. BitRange and FieldMax turn a mask into bit positions and the
 * largest value the field holds. The remaining tests pin flags, registers, masks and texts, so a
 * change to one of those rows has to be repeated here.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "model/setting_ids.h"
#include "model/setting_table.h"

namespace qvd {
namespace {

// Ids outside 1 to SettingCount, negative ones included, give a null row, so a caller must test
// the result before using it. The literal 68 is one past the last id and has to move when a
// setting is added.
TEST(SettingTable, FindSettingByIdField) {
  EXPECT_EQ(nullptr, FindSetting(0));
  EXPECT_EQ(nullptr, FindSetting(68));
  EXPECT_EQ(nullptr, FindSetting(-1));
  ASSERT_NE(nullptr, FindSetting(67));
  EXPECT_STREQ("Line Byte Count", FindSetting(67)->LongName);
  for (int id = 1; id <= SettingCount; ++id) EXPECT_EQ(id, FindSetting(id)->Id);
}

// Every name once, in the order of the rows, with the id it stands for and
// the short name of its row.
TEST(SettingTable, NamedIdsMatchTheRows) {
  struct Case {
    SettingId Id;
    // Written as a literal, so that renumbering a constant together with its table row still
    // fails.
    int Number;
    const char* Short;
  };
  const Case cases[] = {
      {setting::Controller, 1, "QVD Ctlr"},
      {setting::ClkiFrequency, 2, "CLKI Timing"},
      {setting::RegisterAddress, 3, "Phys Reg Addr"},
      {setting::DisplayBufferAddress, 4, "Phys Buff Addr"},
      {setting::FrameRate, 5, "Frame Rate"},
      {setting::LcdPowerOffDelay, 6, "LCD Pwr Off Time"},
      {setting::LcdPowerOnDelay, 7, "LCD Pwr On Time"},
      {setting::RequiredMemory, 8, "Req VRAM"},
      {setting::PixelClock, 9, "Pixel Clock"},
      {setting::MemoryClock, 10, "Mem Clock"},
      {setting::AvailableMemory, 11, "Total Avail Vid Mem"},
      {setting::PanelDataFormat, 12, "Panel Data Fmt"},
      {setting::ProductCode, 13, "Product Code"},
      {setting::RevisionCode, 14, "Rev Code"},
      {setting::TftStn, 15, "TFT/STN"},
      {setting::DualSingle, 16, "Dual/Single"},
      {setting::ColorMono, 17, "Color/Mono"},
      {setting::FplinePolarity, 18, "FPLINE Pol"},
      {setting::FpframePolarity, 19, "FPFRAME Pol"},
      {setting::MaskFpshift, 20, "Mask FPSHIFT"},
      {setting::DataWidthBits, 21, "Data Width Bits"},
      {setting::DataWidthSelect, 22, "Data Width Bits"},
      {setting::BitsPerPixel, 23, "Bits-Per-Pixel"},
      {setting::HighPerformance, 24, "High Perf"},
      {setting::InputClockDivide, 25, "Input Clock Div"},
      {setting::DisplayBlank, 26, "Disp Blank"},
      {setting::FrameRepeat, 27, "Frame Repeat"},
      {setting::HardwareInvert, 28, "HW Invert"},
      {setting::SoftwareInvert, 29, "SW Invert"},
      {setting::LutBypass, 30, "LUT Bypass"},
      {setting::LcdPowerOverride, 31, "LCDPWR Override"},
      {setting::HardwarePowerSave, 32, "HW Power Save"},
      {setting::SoftwarePowerSave, 33, "SW Power Save"},
      {setting::PanelWidth, 34, "Horz Size"},
      {setting::PanelHeight, 35, "Vert Size"},
      {setting::PanelHeightLsb, 36, "Vert Size (LSB)"},
      {setting::PanelHeightMsb, 37, "Vert Size (MSB)"},
      {setting::FplineStart, 38, "FPLINE Start"},
      {setting::HorzNonDisplayPeriod, 39, "Horz Non-Disp Period"},
      {setting::FpframeStart, 40, "FPFRAME Start"},
      {setting::VertNonDisplayStatus, 41, "Vert Non-Disp Status"},
      {setting::VertNonDisplayPeriod, 42, "Vert Non-Disp Period"},
      {setting::ModRate, 43, "MOD Rate"},
      {setting::Screen1Start, 44, "Scrn 1 Start"},
      {setting::Screen1StartLsb, 45, "Scrn 1 Start (LSB)"},
      {setting::Screen1StartMsb, 46, "Scrn 1 Start (MSB)"},
      {setting::Screen2Start, 47, "Scrn 2 Start"},
      {setting::Screen2StartLsb, 48, "Scrn 2 Start (LSB)"},
      {setting::Screen2StartMsb, 49, "Scrn 2 Start (MSB)"},
      {setting::MemoryAddressOffset, 50, "Mem Addr Offset"},
      {setting::Screen1VirtualSize, 51, "Scrn 1 Vert"},
      {setting::Screen1VirtualSizeLsb, 52, "Scrn 1 Vert (LSB)"},
      {setting::Screen1VirtualSizeMsb, 53, "Scrn 1 Vert (MSB)"},
      {setting::RgbIndex, 54, "RGB Index"},
      {setting::LutAddress, 55, "LUT Addr"},
      {setting::RedBank, 56, "Red Bank"},
      {setting::GreenBank, 57, "Green Bank"},
      {setting::BlueBank, 58, "Blue Bank"},
      {setting::LutData, 59, "LUT Data"},
      {setting::GpioConfig, 60, "GPIO Config"},
      {setting::GpioStatus, 61, "GPIO Status"},
      {setting::ScratchPad, 62, "Scratch Pad"},
      {setting::PivotScanEnable, 63, "PivotScan Enable"},
      {setting::PivotScanSelect, 64, "PivotScan Select"},
      {setting::PortraitMemoryClock, 65, "Portrait MCLK"},
      {setting::PivotScanPixelClock, 66, "PivotScan PCLK"},
      {setting::LineByteCount, 67, "Line Byte Count"},
  };
  // Must stop the test on a mismatch, because the loop below indexes cases up to SettingCount and
  // would read past the end of a shorter array.
  ASSERT_EQ(static_cast<std::size_t>(SettingCount), std::size(cases));
  for (int row = 0; row < SettingCount; ++row) {
    const Case& c = cases[row];
    EXPECT_EQ(row + 1, c.Number) << c.Short;
    EXPECT_EQ(c.Number, c.Id) << c.Short;
    EXPECT_EQ(c.Id, SettingTable[row].Id) << c.Short;
    EXPECT_STREQ(c.Short, SettingTable[row].ShortName) << c.Id;
  }
  // The two "Data Width Bits" rows are told apart by their names.
  EXPECT_EQ(nullptr, FindSetting(setting::DataWidthBits)->ValueName);
  // Setting 22 names its values while setting 21 is a plain number of bits, though both describe
  // the same register field.
  EXPECT_NE(nullptr, FindSetting(setting::DataWidthSelect)->ValueName);
}

// The largest value is the mask shifted down to bit 0: 0xFC covers bits 2 to 7 and gives 0xFC >> 2
// = 63. An empty mask has no bits, so both ends are -1 and the maximum is 0. The full mask is an
// edge case because shifting a 32-bit value by 32 is undefined.
TEST(SettingTable, BitRangeAndFieldMax) {
  struct Case {
    std::uint32_t Mask;
    int Low, High;
    std::uint32_t Max;
  };
  const Case cases[] = {
      {0xFC, 2, 7, 63},   {0x80, 7, 7, 1}, {0x00, -1, -1, 0}, {0x03, 0, 1, 3},
      {0x7F, 0, 6, 0x7F}, {0xC0, 6, 7, 3}, {0x30, 4, 5, 3},   {0xFFFFFFFF, 0, 31, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    // No case expects 99, so the -1 of the empty mask has to be written by BitRange.
    int low = 99, high = 99;
    BitRange(c.Mask, &low, &high);
    EXPECT_EQ(c.Low, low) << std::hex << c.Mask;
    EXPECT_EQ(c.High, high) << std::hex << c.Mask;
    EXPECT_EQ(c.Max, FieldMax(c.Mask)) << std::hex << c.Mask;
  }
  int low = 0;
  BitRange(0x18, &low, nullptr);  // either output may be left out
  EXPECT_EQ(3, low);
}

// Rows whose data is easy to get wrong: shared fields, split values, the
// reserved bit, hexadecimal fields, and the flag words as written.
TEST(SettingTable, RowsAsWritten) {
  // Settings 1, 3 and 35 have register 0 and mask 0, as no single register field holds them; the
  // height, for one, is split over two registers. Product Code does live in register 00h, so its
  // mask is what tells it from those rows. Settings 65 and 66 share register 1Bh through masks
  // that don't overlap, 0x04 and 0x03.
  struct Case {
    SettingId Id;
    std::uint32_t Flags, Register, Mask;
    const char* Short;
    const char* Unit;
  };
  // Settings 21 and 22 have the same register, mask and short name here; apart from the id, flag
  // 0x080 is what differs.
  const Case cases[] = {
      {1, 0x006, 0, 0, "QVD Ctlr", nullptr},
      {3, 0x102, 0, 0, "Phys Reg Addr", nullptr},
      {13, 0x021, 0x00, 0xFC, "Product Code", nullptr},
      {21, 0x001, 0x01, 0x03, "Data Width Bits", nullptr},
      {22, 0x081, 0x01, 0x03, "Data Width Bits", nullptr},
      {23, 0x201, 0x02, 0xC0, "Bits-Per-Pixel", "BPP"},
      {35, 0x208, 0, 0, "Vert Size", "lines"},
      {37, 0x001, 0x06, 0x03, "Vert Size (MSB)", nullptr},
      {40, 0x201, 0x09, 0x3F, "FPFRAME Start", "lines"},
      {53, 0x001, 0x14, 0x03, "Scrn 1 Vert (MSB)", nullptr},
      {60, 0x101, 0x18, 0x1F, "GPIO Config", nullptr},
      {65, 0x091, 0x1B, 0x04, "Portrait MCLK", nullptr},
      {66, 0x001, 0x1B, 0x03, "PivotScan PCLK", nullptr},
      {67, 0x201, 0x1C, 0xFF, "Line Byte Count", nullptr},
  };
  for (const Case& c : cases) {
    const SettingDesc* row = FindSetting(c.Id);
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(c.Flags, row->Flags) << c.Id;
    EXPECT_EQ(c.Register, row->Register) << c.Id;
    EXPECT_EQ(c.Mask, row->Mask) << c.Id;
    EXPECT_STREQ(c.Short, row->ShortName) << c.Id;
    // A row without a unit must hold a null pointer; an empty string would fail.
    if (c.Unit) EXPECT_STREQ(c.Unit, row->Unit) << c.Id;
    else EXPECT_EQ(nullptr, row->Unit) << c.Id;
  }
}

// Texts are compared exactly, with their line breaks, spaces and spelling, so a wording change in
// the table has to be made here as well.
TEST(SettingTable, TextsByteForByte) {
  EXPECT_STREQ(
      "FPSHIFT is masked during non-display periods if either of the following two criteria is "
      "met:\n1. Color passive panel is selected (REG[01h] bit 5) = 1\n2. This bit (REG[01h] bit 2) "
      "= 1",
      FindSetting(20)->Help);
  // The %s is part of the stored text: the table holds the formula unfilled.
  EXPECT_STREQ("%s \n   where { 0=Power Save | 1,2=RESERVED | 3=No Effect }",
               FindSetting(33)->Formula);
  // This is the height split the handlers use: 480 lines are stored as 0x01 and 0xDF, and 0x100 +
  // 0xDF + 1 = 480.
  EXPECT_STREQ("( REG[06h-b1:0]<<8 + REG[05h-b7:0] ) + 1", FindSetting(35)->Formula);
  EXPECT_STREQ("Determines the direction of the GPIO[4:0] pints.", FindSetting(60)->Help);
  EXPECT_STREQ(
      "Selects the frequency of CLKI. The \"Auto\" setting selects the frequency automatically "
      "based on the panel timings.",
      FindSetting(2)->Help);
  // These settings have no help, which the table gives as null and not as an empty text.
  for (SettingId none : {8, 13, 14, 56, 57, 58})
    EXPECT_EQ(nullptr, FindSetting(none)->Help) << none;
  EXPECT_STREQ("Frame Repeat (EL Support)", FindSetting(27)->LongName);
}

}  // namespace
}  // namespace qvd
