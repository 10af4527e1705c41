/*
 * Exercises ConfigContext through its numeric setting ids: values go in with SetSetting, and the
 * tests look at the register bytes in Record and at what the getters give back. Many settings are
 * stored in a changed form, so a value read may be a rounded, clamped or derived version of the
 * one written. Some writes also touch other settings, and reading setting 12 can change state, so
 * the order of calls matters. A fresh ConfigContext is a 320x240 mono panel at 1 bit per pixel.
 */
#include <gtest/gtest.h>

#include <string>

#include "model_fixture.h"

namespace qvd {
namespace {

// Register 01h panel bits.
constexpr std::uint8_t TftBit = 0x80, DualBit = 0x40, ColorBit = 0x20;

// CLKI is kept in whole kHz, so 25175000 Hz is stored as 25175 and 999 Hz as 0. The frame rate
// keeps its low 16 bits, the power-off delay a full 32 bits outside the record. The 9600 at the
// end is the start-up panel's memory: 320 x 240 x 1 bit / 8.
TEST(Handlers, RecordAndContextValues) {
  ConfigContext ctx;
  EXPECT_TRUE(ctx.SetSetting(2, 25175000));
  EXPECT_EQ(25175u, ctx.Record.ClkiKhz);
  EXPECT_EQ(25175000u, ctx.GetSetting(2));
  ctx.SetSetting(2, 999);
  EXPECT_EQ(0u, ctx.Record.ClkiKhz);
  ctx.SetSetting(5, 0x12345);
  EXPECT_EQ(0x2345, ctx.Record.FrameRate);
  ctx.SetSetting(3, 0xE0FF0D00);
  EXPECT_EQ(0xE0FF0D00u, ctx.Record.RegisterAddress);
  ctx.SetSetting(6, 0xFFFFFFFF);
  ctx.SetSetting(7, 1234);
  EXPECT_EQ(0xFFFFFFFFu, ctx.LcdPowerOffDelay);
  EXPECT_EQ(1234u, ctx.GetSetting(7));
  EXPECT_EQ(5u, ctx.GetSetting(1));
  EXPECT_TRUE(ctx.SetSetting(1, 3));  // ignored, but the request differs
  EXPECT_EQ(5u, ctx.GetSetting(1));
  EXPECT_EQ(40960u, ctx.GetSetting(11));
  EXPECT_EQ(9600u, ctx.GetSetting(8));
}

// With PivotScan on, the PCLK select divides CLKI: in the default mode 1 gives 40 / 2 = 20 MHz and
// 3 gives 40 / 8 = 5 MHz, with MCLK equal to PCLK, while in the alternative mode MCLK is twice
// PCLK. In landscape PCLK is CLKI, and with high performance off MCLK follows the depth: 20 MHz x
// 2 / 8 = 5 MHz.
TEST(Handlers, Clocks) {
  struct Case {
    const char* What;
    std::uint32_t Clki, Pivot, Select, PivotClock, HighPerf, Bpp;
    std::uint32_t Pclk, Mclk;
  };
  const Case cases[] = {
      {"pivot, pclk select 2, alternative", 40000000, 1, 1, 2, 1, 1, 10000000, 20000000},
      {"pivot, pclk select 0, alternative", 40000000, 1, 1, 0, 1, 1, 20000000, 40000000},
      {"pivot, pclk select 1", 40000000, 1, 0, 1, 1, 1, 20000000, 20000000},
      {"pivot, pclk select 3", 40000000, 1, 0, 3, 1, 1, 5000000, 5000000},
      {"landscape, low performance, 2 bpp", 20000000, 0, 0, 0, 0, 2, 20000000, 5000000},
      {"landscape, high performance", 20000000, 0, 0, 3, 1, 2, 20000000, 20000000},
      {"landscape, low performance, 8 bpp", 20000000, 0, 0, 0, 0, 8, 20000000, 20000000},
  };
  for (const Case& c : cases) {
    ConfigContext ctx;
    ctx.Record.Regs[0x01] |= ColorBit;
    ctx.SetSetting(2, c.Clki);
    ctx.SetSetting(23, c.Bpp);
    ctx.SetSetting(24, c.HighPerf);
    ctx.SetSetting(66, c.PivotClock);
    ctx.SetSetting(64, c.Select);
    ctx.SetSetting(63, c.Pivot);
    EXPECT_EQ(c.Pclk, ctx.GetSetting(9)) << c.What;
    EXPECT_EQ(c.Mclk, ctx.GetSetting(10)) << c.What;
    ctx.SetSetting(9, 1);  // derived: writes are ignored
    ctx.SetSetting(10, 1);
    EXPECT_EQ(c.Pclk, ctx.GetSetting(9)) << c.What;
  }
}

// Format 2 is coded as W = 3, which still reads as 8 bits with selector 1. A later write of
// selector 0 clears the width field and the request together.
TEST(Handlers, Format2OnAColourSinglePassivePanel) {
  ConfigContext ctx;
  ctx.Record.Regs[0x01] = ColorBit | 0x01;  // W = 1
  ctx.SetSetting(12, 1);
  EXPECT_EQ(3, ctx.Record.Regs[0x01] & 3);
  EXPECT_EQ(8u, ctx.GetSetting(21));
  EXPECT_EQ(1u, ctx.GetSetting(22));
  EXPECT_STREQ("8-Bit", ctx.GetSettingText(22));
  EXPECT_EQ(1u, ctx.GetSetting(12));
  ctx.SetSetting(22, 0);
  EXPECT_EQ(0, ctx.Record.Regs[0x01] & 3);
  EXPECT_FALSE(ctx.Format2Requested);
  EXPECT_EQ(4u, ctx.GetSetting(21));
}

// At W = 0 the request stays out of the register: it waits in Format2Requested and turns a later
// width write of 1 into W = 3. Reading setting 12 first recomputes the flag from the register,
// which drops the request, and the same write then gives W = 1.
TEST(Handlers, Format2RequestWaitsUntilAWidthWrite) {
  for (const bool readInBetween : {false, true}) {
    ConfigContext ctx;
    ctx.Record.Regs[0x01] = ColorBit;  // W = 0
    ctx.SetSetting(12, 1);
    EXPECT_EQ(0, ctx.Record.Regs[0x01] & 3);
    EXPECT_TRUE(ctx.Format2Requested);
    if (readInBetween) {
      EXPECT_EQ(0u, ctx.GetSetting(12));  // recomputed from the register
    }
    ctx.SetSetting(22, 1);
    EXPECT_EQ(readInBetween ? 1 : 3, ctx.Record.Regs[0x01] & 3) << readInBetween;
  }
}

// On TFT a width of 12 bits gives W = 1, while 9 and 18 give 0; on passive panels 8 bits give 1. A
// selector above 1 is kept on TFT up to the field's 3, but becomes 0 on the colour dual panel.
// Dual panels have no 4-bit width, so W = 0 reads there as 0 bits with the reserved name.
TEST(Handlers, DataWidthRules) {
  struct Case {
    const char* What;
    std::uint8_t Mode;  // register 01h before
    SettingId Id;       // 21 or 22, or 0 for no write
    std::uint32_t Value;
    std::uint8_t Width;    // field W after
    std::uint32_t Bits;    // setting 21 after
    std::uint32_t Select;  // setting 22 after
    const char* Name;      // text of setting 22 after
  };
  // Rows that expect W = 0 after a write start from W = 1, so a write that did nothing would fail.
  const Case cases[] = {
      {"mono dual 4-bit reads as invalid", DualBit, 0, 0, 0, 0, 0, "<RESERVED>"},
      {"colour dual 4-bit", DualBit | ColorBit, 0, 0, 0, 0, 0, "<RESERVED>"},
      {"mono single W=2 reads 0", 0x02, 0, 0, 2, 0, 0, "4-Bit"},
      {"TFT bits 12", TftBit, 21, 12, 1, 12, 1, "12-Bit"},
      {"TFT bits 9", TftBit | 1, 21, 9, 0, 9, 0, "9-Bit"},
      {"TFT bits 18 counts as narrow", TftBit | 1, 21, 18, 0, 9, 0, "9-Bit"},
      {"TFT selector 1", TftBit, 22, 1, 1, 12, 1, "12-Bit"},
      {"TFT selector 5 clamps to the field", TftBit, 22, 5, 3, 12, 1, "12-Bit"},
      {"TFT selector 2 is kept", TftBit | 1, 22, 2, 2, 9, 0, "9-Bit"},
      {"mono single 8 bits", 0x00, 21, 8, 1, 8, 1, "8-Bit"},
      {"mono single 4 bits", 0x01, 21, 4, 0, 4, 0, "4-Bit"},
      {"mono dual 8 bits", DualBit, 21, 8, 1, 8, 1, "8-Bit"},
      {"colour dual 8 bits", DualBit | ColorBit, 22, 1, 1, 8, 1, "8-Bit"},
      {"colour single 8 bits without request", ColorBit, 21, 8, 1, 8, 1, "8-Bit"},
      {"selector above the range", DualBit | ColorBit | 1, 22, 2, 0, 0, 0, "<RESERVED>"},
  };
  for (const Case& c : cases) {
    ConfigContext ctx;
    ctx.Record.Regs[0x01] = c.Mode;
    if (c.Id) ctx.SetSetting(c.Id, c.Value);
    EXPECT_EQ(c.Width, ctx.Record.Regs[0x01] & 3) << c.What;
    EXPECT_EQ(c.Bits, ctx.GetSetting(21)) << c.What;
    EXPECT_EQ(c.Select, ctx.GetSetting(22)) << c.What;
    EXPECT_STREQ(c.Name, ctx.GetSettingText(22)) << c.What;
  }
}

// Depths 1, 2, 4 and 8 become 0 to 3 in the top two bits of register 02h; the odd values tried
// above 2 end at 3, so 100 reads back as 1 << 3 = 8. The mono start-up panel stores 8 too,
// although its reported maximum is 4 and 8 has the reserved name there.
TEST(Handlers, BitsPerPixel) {
  const std::pair<std::uint32_t, std::uint8_t> writes[] = {
      {1, 0}, {2, 1}, {4, 2}, {8, 3}, {0, 0}, {3, 3}, {5, 3}, {6, 3}, {7, 3}, {100, 3}};
  for (const auto& [value, field] : writes) {
    ConfigContext ctx;
    ctx.SetSetting(23, value);
    EXPECT_EQ(field, ctx.Record.Regs[0x02] >> 6) << value;
    EXPECT_EQ(0x20, ctx.Record.Regs[0x02] & 0x3F) << value;  // other bits kept
    EXPECT_EQ(1u << field, ctx.GetSetting(23)) << value;
  }
  ConfigContext ctx;
  const char* name = nullptr;
  EXPECT_EQ(4u, ctx.GetSettingMax(23));
  EXPECT_TRUE(ctx.GetValueName(23, 8, &name));
  EXPECT_STREQ("<RESERVED>", name);
  ctx.Record.Regs[0x01] |= ColorBit;
  EXPECT_EQ(8u, ctx.GetSettingMax(23));
  ctx.GetValueName(23, 8, &name);
  EXPECT_STREQ("8", name);
  ctx.GetValueName(23, 3, &name);
  EXPECT_STREQ("<RESERVED>", name);
}

// SetSetting does not apply the entry checks, so values are fitted to the field silently. Width 37
// drops to 32, the step of 8 below it, and width 4, which has no whole step, ends at the top of
// the range, 1024. Setting 40 is clamped, 70 to 63, where masking would give 6.
TEST(Handlers, SizesAndTimings) {
  struct Case {
    SettingId Id;
    std::uint32_t Write, Read;
  };
  const Case cases[] = {
      {34, 640, 640},        {34, 37, 32},   {34, 4, 1024},        {34, 1024, 1024},
      {35, 480, 480},        {35, 1, 1},     {35, 1024, 1024},     {38, 10, 16},
      {38, 100, 96},         {38, 264, 264}, {39, 37, 32},         {39, 280, 280},
      {39, 8, 280},          {40, 70, 63},   {42, 5, 5},           {44, 0x1234, 0x1234},
      {44, 0x12345, 0x2345}, {47, 1, 1},     {47, 0x1000, 0x1000}, {47, 65536, 65536},
      {51, 1024, 1024},      {51, 1, 1},
  };
  for (const Case& c : cases) {
    ConfigContext ctx;
    ctx.SetSetting(c.Id, c.Write);
    EXPECT_EQ(c.Read, ctx.GetSetting(c.Id)) << c.Id << " written with " << c.Write;
  }
  ConfigContext ctx;
  ctx.SetSetting(35, 480);
  // Height is stored minus one: 480 becomes 479 = 0x1DF, split into 0x01 and 0xDF. Screen 2 start
  // does the same, 0x1000 giving 0x0FFF, while Screen 1 start is split unchanged.
  EXPECT_EQ(0x01, ctx.Record.Regs[0x06]);
  EXPECT_EQ(0xDF, ctx.Record.Regs[0x05]);
  ctx.SetSetting(44, 0xABCD);
  EXPECT_EQ(0xAB, ctx.Record.Regs[0x0D]);
  EXPECT_EQ(0xCD, ctx.Record.Regs[0x0C]);
  ctx.SetSetting(47, 0x1000);
  EXPECT_EQ(0x0F, ctx.Record.Regs[0x10]);
  EXPECT_EQ(0xFF, ctx.Record.Regs[0x0F]);
}

// For the two size settings GetValueName takes a list position, not a size, so 5 is past the end;
// setting 23 takes the depth itself.
TEST(Handlers, SizeListNames) {
  ConfigContext ctx;
  const char* horizontal[] = {"160", "320", "480", "640", "800"};
  const char* vertical[] = {"160", "200", "240", "480", "600"};
  const char* name = nullptr;
  for (std::uint32_t i = 0; i < 5; ++i) {
    ASSERT_TRUE(ctx.GetValueName(34, i, &name));
    EXPECT_STREQ(horizontal[i], name);
    ASSERT_TRUE(ctx.GetValueName(35, i, &name));
    EXPECT_STREQ(vertical[i], name);
  }
  EXPECT_FALSE(ctx.GetValueName(34, 5, &name));
  EXPECT_FALSE(ctx.GetValueName(35, 5, &name));
}

// Turning PivotScan on derives the start address and the line bytes. At 4 bits per pixel the
// default mode widens 320 to 512, so a line is 512 x 4 / 8 = 256 bytes, the start is its last
// byte, 255, and the 8-bit line count holds 0. The alternative mode gives 320 x 4 / 8 = 160 and
// start 159.
TEST(Handlers, PivotLayout) {
  struct Case {
    const char* What;
    std::uint32_t Select;
    std::uint32_t Start, LineBytes;
  };
  const Case cases[] = {
      {"320 wide rounds up to 512: 256 bytes", 0, 255, 0},
      {"alternative mode keeps 320: 160 bytes", 1, 159, 160},
  };
  for (const Case& c : cases) {
    ConfigContext ctx;
    ctx.SetSetting(23, 4);
    ctx.SetSetting(64, c.Select);
    ctx.SetSetting(63, 1);
    EXPECT_EQ(c.Start, ctx.GetSetting(44)) << c.What;
    EXPECT_EQ(c.LineBytes, ctx.GetSetting(67)) << c.What;
  }
  // PivotScan off: every size or PivotScan write puts Screen 1 back to 0.
  for (const SettingId id : {34, 35, 63, 64}) {
    ConfigContext ctx;
    ctx.SetSetting(44, 1000);
    ctx.SetSetting(id, id == 34 ? 640 : id == 35 ? 480 : 0);
    EXPECT_EQ(0u, ctx.GetSetting(44)) << id;
  }
  ConfigContext ctx;  // 256 wide is already a power of two
  ctx.SetSetting(34, 256);
  ctx.SetSetting(23, 8);
  ctx.SetSetting(63, 1);
  EXPECT_EQ(255u, ctx.GetSetting(44));
  EXPECT_EQ(0u, ctx.GetSetting(67));
}

TEST(Handlers, FrameRateAndLineByteCount) {
  ConfigContext ctx;
  EXPECT_EQ(70u, ctx.RecomputeFrameRate());  // 6000000 / ((2 + 240) x (32 + 320))
  EXPECT_EQ(70u, ctx.GetSetting(5));
  ctx.SetSetting(25, 1);  // input clock halved
  EXPECT_EQ(35u, ctx.RecomputeFrameRate());

  struct Case {
    const char* What;
    std::uint32_t Bpp, Pivot, Expected;
  };
  const Case cases[] = {
      {"landscape 1 bpp", 1, 0, 40},
      {"landscape 8 bpp is capped", 8, 0, 255},
      {"pivot 4 bpp counts lines", 4, 1, 120},
      {"pivot 8 bpp", 8, 1, 240},
  };
  for (const Case& c : cases) {
    ConfigContext ctx;
    ctx.Record.Regs[0x01] |= ColorBit;
    ctx.SetSetting(23, c.Bpp);
    ctx.SetSetting(63, c.Pivot);
    // Replaces what the PivotScan write left: at 4 bits per pixel that write gives 0, while this
    // call counts 240 x 4 / 8 = 120.
    ctx.UpdateLineByteCount();
    EXPECT_EQ(c.Expected, ctx.GetSetting(67)) << c.What;
  }
}

// The summary shows the stored frame rate, so it reads 0Hz until RecomputeFrameRate runs and stays
// at 70Hz after the CLKI write. The Frame Repeat state appears for STN and is left out for TFT.
TEST(TextHelpers, PanelSummary) {
  ConfigContext ctx;
  EXPECT_STREQ("320x240x1bpp 0Hz Mono 4-Bit STN, Disabled (PCLK=6.000MHz)", ctx.GetPanelSummary());
  ctx.RecomputeFrameRate();
  ctx.SetSetting(27, 1);
  EXPECT_STREQ("320x240x1bpp 70Hz Mono 4-Bit STN, Enabled (PCLK=6.000MHz)", ctx.GetPanelSummary());
  ctx.Record.Regs[0x01] = TftBit | ColorBit | 1;
  ctx.SetSetting(23, 8);
  ctx.SetSetting(2, 25175000);
  EXPECT_STREQ("320x240x8bpp 70Hz Color 12-Bit TFT/Q-MIM (PCLK=25.175MHz)", ctx.GetPanelSummary());
}

// Underscores are dropped and words capitalised, but some pieces have a fixed spelling whatever
// the input case: "io" gives IO, and FPLINE gives FPLine.
TEST(TextHelpers, ToMixedCase) {
  ConfigContext ctx;
  const std::pair<const char*, const char*> cases[] = {
      {"REG_FPLINE_START_POS", "RegFPLineStartPos"},
      {"REG_FPFRAME_START_POS", "RegFPFrameStartPos"},
      {"REG_GPIO_CONFIG", "RegGPIOConfig"},
      {"REG_SCRN1_START_ADDR_LSB", "RegScrn1StartAddrLSB"},
      {"REG_MOD_RATE", "RegMODRate"},
      {"__A__b_", "AB"},
      {"1ST_USBFC_EP1", "1stUSBFCEP1"},
      {"io", "IO"},
      {"pip_rop", "PiPROP"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_STREQ(out, ctx.ToMixedCase(in)) << in;
}

// The comma is added before padding, so "abc," fills width 4 without a space. Text longer than its
// width still gets two spaces to separate it from what follows.
TEST(TextHelpers, FormatPadded) {
  ConfigContext ctx;
  EXPECT_STREQ("abc,      ", ctx.FormatPadded(10, "%s", "abc"));
  EXPECT_STREQ("abc,", ctx.FormatPadded(4, "%s", "abc"));
  EXPECT_STREQ("abc,  ", ctx.FormatPadded(3, "%s", "abc"));
  EXPECT_STREQ("0x1F, ", ctx.FormatPadded(6, "0x%02X", 0x1F));
  // A field wider than the text buffer fills the buffer and ends there.
  const std::string wide = ctx.FormatPadded(5000, "%s", "abc");
  // Four characters of text plus these spaces make ScratchTextSize - 1, which leaves the last
  // place for the terminating null.
  EXPECT_EQ("abc," + std::string(ScratchTextSize - 5, ' '), wide);
}

}  // namespace
}  // namespace qvd
