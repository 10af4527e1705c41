// The behaviour of the settings that are not plain register fields, the
// derived values and the text helpers shared by the exporters.
#include "model/setting_handlers.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "model/config_context.h"
#include "model/ascii_text.h"
#include "model/setting_ids.h"

namespace qvd {

namespace {

// Register 01h: the data-width field W of DataWidthBits and DataWidthSelect.
constexpr std::uint32_t ModeRegister = 0x01;
constexpr std::uint32_t WidthMask = 0x03;

// Reads the raw field. The data-width settings are built on this function, so going through them
// here would recurse.
std::uint32_t Width(const ConfigContext& ctx) { return ctx.Record.Regs[ModeRegister] & WidthMask; }

// Writes W like any register field: a value above the field clamps to 3.
void SetWidth(ConfigContext& ctx, std::uint32_t w) {
  if (w > WidthMask) w = WidthMask;
  std::uint8_t& byte = ctx.Record.Regs[ModeRegister];
  // Replaces the two low bits and keeps the other six, which belong to other settings.
  byte = static_cast<std::uint8_t>((byte & ~WidthMask) | w);
}

// Passive panel width in bits by k = W + 4 x dual + 8 x colour; 0 when invalid.
constexpr std::uint8_t PassiveWidth[16] = {4, 8, 0, 0, 0, 8, 0, 0, 4, 8, 0, 8, 0, 8, 0, 0};

std::uint32_t PassiveIndex(ConfigContext& ctx) {
  // With both settings 0 or 1 the index stays within 0 to 15. A single colour panel with W = 1
  // gives 1 + 0 + 8 = 9, a width of 8 bits.
  return Width(ctx) + 4 * ctx.GetSetting(setting::DualSingle) +
         8 * ctx.GetSetting(setting::ColorMono);
}

// The width writes of DataWidthBits and DataWidthSelect on a passive panel,
// by j = wide + 2 x dual + 4 x colour (j above 7 only reaches here from
// DataWidthSelect).
void WritePassiveWidth(ConfigContext& ctx, std::uint32_t j) {
  // Index 5 is an 8-bit, single, colour panel, the one combination where the data format matters.
  // W is 3 for a requested Format 2 and 1 otherwise.
  if (j == 5) {
    SetWidth(ctx, ctx.Format2Requested ? 3 : 1);
  } else if (j <= 7) {
    // For the other combinations the low bit of j, narrow or wide, is W itself. A pending Format 2
    // request is dropped, so it does not come back when the panel later returns to index 5.
    SetWidth(ctx, j & 1);
    ctx.Format2Requested = false;
  } else {
    SetWidth(ctx, 0);
  }
}

// A nullptr passed as other means that values above 1 have no name.
const char* Pick(std::uint32_t value, const char* zero, const char* one, const char* other) {
  return value == 0 ? zero : value == 1 ? one : other;
}

constexpr const char* Reserved = "<RESERVED>";

}  // namespace

namespace handlers {

// --- Values in the record and the context -----------------------------------

std::uint32_t ReadController(ConfigContext&, const SettingDesc&) {
  // The value is the length of the ControllerNumber text, not the number it spells.
  return static_cast<std::uint32_t>(std::strlen(ControllerNumber));
}
std::uint32_t MaxController(ConfigContext&, const SettingDesc&) { return 6; }
void WriteIgnored(ConfigContext&, const SettingDesc&, std::uint32_t) {}

std::uint32_t ReadClki(ConfigContext& ctx, const SettingDesc&) {
  // The record keeps kHz while the setting is in Hz, so the write below drops anything under 1
  // kHz: 25,175,999 Hz is stored as 25,175 and reads back as 25,175,000.
  return ctx.Record.ClkiKhz * 1000u;
}
void WriteClki(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  ctx.Record.ClkiKhz = value / 1000u;
}
const char* NameClki(ConfigContext&, const SettingDesc&, std::uint32_t value) {
  static constexpr const char* Choices[] = {"6.000",  "10.000", "12.000", "15.000",
                                            "20.000", "25.000", "25.175", "30.000",
                                            "33.333", "40.000", "50.000"};
  // Here value is a position in the list of choices, not a frequency in Hz: 6 gives "25.175". Past
  // the end there is no name.
  return value < sizeof Choices / sizeof Choices[0] ? Choices[value] : nullptr;
}

std::uint32_t ReadRegisterAddress(ConfigContext& ctx, const SettingDesc&) {
  return ctx.Record.RegisterAddress;
}
void WriteRegisterAddress(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  ctx.Record.RegisterAddress = value;
}
std::uint32_t ReadDisplayBufferAddress(ConfigContext& ctx, const SettingDesc&) {
  return ctx.Record.DisplayBufferAddress;
}
void WriteDisplayBufferAddress(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  ctx.Record.DisplayBufferAddress = value;
}
std::uint32_t ReadFrameRate(ConfigContext& ctx, const SettingDesc&) { return ctx.Record.FrameRate; }
void WriteFrameRate(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  // The record's field has 16 bits, so only the low half is kept: 65,536 is stored as 0.
  ctx.Record.FrameRate = static_cast<std::uint16_t>(value & 0xFFFF);
}
std::uint32_t ReadPowerOffDelay(ConfigContext& ctx, const SettingDesc&) {
  // The two power delays live in the context and not in the record, which has no field for them.
  return ctx.LcdPowerOffDelay;
}
void WritePowerOffDelay(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  ctx.LcdPowerOffDelay = value;
}
std::uint32_t ReadPowerOnDelay(ConfigContext& ctx, const SettingDesc&) {
  return ctx.LcdPowerOnDelay;
}
void WritePowerOnDelay(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  ctx.LcdPowerOnDelay = value;
}

// --- Derived values ---------------------------------------------------------

std::uint32_t ReadRequiredMemory(ConfigContext& ctx, const SettingDesc&) {
  // Bytes per line are worked out before multiplying by the height. Widths are multiples of 8, so
  // the division by 8 is exact even at 1 bit per pixel: 320 * 4 / 8 * 240 = 38,400 bytes.
  return ctx.GetSetting(setting::PanelWidth) * ctx.GetSetting(setting::BitsPerPixel) / 8 *
         ctx.GetSetting(setting::PanelHeight);
}
std::uint32_t ReadAvailableMemory(ConfigContext&, const SettingDesc&) { return 40960; }

std::uint32_t ReadPixelClock(ConfigContext& ctx, const SettingDesc&) {
  const std::uint32_t clki = ctx.GetSetting(setting::ClkiFrequency);
  // Without PivotScan the pixel clock is the input clock, whatever the PivotScan fields hold.
  if (ctx.GetSetting(setting::PivotScanEnable) == 0) return clki;
  const std::uint32_t select = ctx.GetSetting(setting::PivotScanPixelClock);
  // A nonzero selection divides by a power of two: 24 MHz with selection 2 gives 6 MHz.
  if (select > 0) return clki / (1u << select);
  // With selection 0 the PivotScan mode decides: the divisor is 1 when its select bit is 0 and 2
  // when it is 1.
  return clki / (ctx.GetSetting(setting::PivotScanSelect) + 1);
}

std::uint32_t ReadMemoryClock(ConfigContext& ctx, const SettingDesc&) {
  const std::uint32_t clki = ctx.GetSetting(setting::ClkiFrequency);
  if (ctx.GetSetting(setting::PivotScanEnable) != 0) {
    const std::uint32_t select = ctx.GetSetting(setting::PivotScanPixelClock);
    if (select == 0) return clki;
    // The alternate mode runs the memory clock at twice the pixel clock: 24 MHz with selection 2
    // gives 12 MHz here and 6 MHz in ReadPixelClock. Selection 0 has already returned, so the
    // subtraction cannot wrap.
    const std::uint32_t power = ctx.GetSetting(setting::PivotScanSelect) != 0 ? select - 1 : select;
    return clki / (1u << power);
  }
  const std::uint32_t pclk = ctx.GetSetting(setting::PixelClock);
  if (ctx.GetSetting(setting::HighPerformance) != 0) return pclk;
  // Bits per pixel of 1, 2, 4 and 8 give the divisors 8, 4, 2 and 1, so the memory clock falls
  // with the depth unless high performance is set.
  return pclk / (8 / ctx.GetSetting(setting::BitsPerPixel));
}

// --- Panel data format ------------------------------------------------------

std::uint32_t ReadDataFormat(ConfigContext& ctx, const SettingDesc&) {
  // This read also changes state: it sets Format2Requested to what the register shows. A request
  // that is not yet in the register is therefore lost when the format is read.
  ctx.Format2Requested = ctx.GetSetting(setting::TftStn) == 0 &&
                         ctx.GetSetting(setting::ColorMono) == 1 &&
                         ctx.GetSetting(setting::DualSingle) == 0 && Width(ctx) == 3;
  return ctx.Format2Requested ? 1 : 0;
}
void WriteDataFormat(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  // The request is remembered even when the panel cannot use it now, so that WritePassiveWidth can
  // apply it once the panel becomes 8-bit, single and colour.
  ctx.Format2Requested = value == 1;
  // The register changes at once only for a passive, colour, single panel that is already 8 bits
  // wide, which means W is 1 or 3.
  if (ctx.GetSetting(setting::TftStn) == 0 && ctx.GetSetting(setting::ColorMono) == 1 &&
      ctx.GetSetting(setting::DualSingle) == 0 && (Width(ctx) & 1))
    SetWidth(ctx, value != 0 ? 3 : 1);
}
const char* NameDataFormat(ConfigContext&, const SettingDesc&, std::uint32_t value) {
  return Pick(value, "Format 1", "Format 2", nullptr);
}

std::uint32_t ReadDataWidthBits(ConfigContext& ctx, const SettingDesc&) {
  // A TFT panel uses only the low bit of W. A passive panel goes through the table and reads 0 for
  // an invalid combination.
  if (ctx.GetSetting(setting::TftStn) == 1)
    return (ctx.GetSetting(setting::DataWidthSelect) & 1) ? 12 : 9;
  return PassiveWidth[PassiveIndex(ctx)];
}
void WriteDataWidthBits(ConfigContext& ctx, const SettingDesc&, std::uint32_t bits) {
  if (ctx.GetSetting(setting::TftStn) == 1) {
    SetWidth(ctx, bits == 12 ? 1 : 0);
    return;
  }
  // Any width other than 8 counts as narrow. Writing 8 on a single colour panel gives 1 + 0 + 4 =
  // 5, the case that depends on the requested format.
  WritePassiveWidth(ctx, (bits == 8 ? 1 : 0) + 2 * ctx.GetSetting(setting::DualSingle) +
                             4 * ctx.GetSetting(setting::ColorMono));
}

std::uint32_t ReadDataWidthSelect(ConfigContext& ctx, const SettingDesc&) {
  if (ctx.GetSetting(setting::TftStn) == 1) return Width(ctx) & 1;
  // Compares the resulting width instead of the bit, so both 8-bit formats (W = 1 and W = 3) read
  // as 1, and invalid combinations read as 0.
  return PassiveWidth[PassiveIndex(ctx)] == 8 ? 1 : 0;
}
void WriteDataWidthSelect(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  if (ctx.GetSetting(setting::TftStn) == 1) {
    SetWidth(ctx, value);
    return;
  }
  WritePassiveWidth(ctx, value + 2 * ctx.GetSetting(setting::DualSingle) +
                             4 * ctx.GetSetting(setting::ColorMono));
}
const char* NameDataWidth(ConfigContext& ctx, const SettingDesc&, std::uint32_t) {
  // The value argument is ignored and the name describes the configuration as it stands. To name
  // another value, store it first, as TextWith does in its trial context.
  const std::uint32_t select = ctx.GetSetting(setting::DataWidthSelect);
  if (ctx.GetSetting(setting::TftStn) == 1) return (select & 1) ? "12-Bit" : "9-Bit";
  // The index resembles PassiveIndex but uses the 0 or 1 selection in place of W, so both 8-bit
  // colour formats land on 9. A narrow dual panel gives 4 or 12 and has no valid width.
  switch (select + 4 * ctx.GetSetting(setting::DualSingle) +
          8 * ctx.GetSetting(setting::ColorMono)) {
    case 0:
    case 8:
      return "4-Bit";
    case 1:
    case 5:
    case 9:
    case 13:
      return "8-Bit";
    default:
      return Reserved;
  }
}

// --- Bits per pixel ---------------------------------------------------------

std::uint32_t ReadBitsPerPixel(ConfigContext& ctx, const SettingDesc& row) {
  // The field holds the power of two: 0, 1, 2 and 3 stand for 1, 2, 4 and 8 bits.
  return 1u << DefaultRead(ctx, row);
}
std::uint32_t MinBitsPerPixel(ConfigContext&, const SettingDesc&) { return 1; }
std::uint32_t MaxBitsPerPixel(ConfigContext& ctx, const SettingDesc&) {
  // The limit depends on the panel type, so a change between mono and colour also changes which
  // depths are in range.
  return ctx.GetSetting(setting::ColorMono) == 1 ? 8 : 4;
}
void WriteBitsPerPixel(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value) {
  // Inverts the power of two for the four valid depths. Another value goes to the field
  // unconverted, so 3 ends up as 8 bits per pixel.
  switch (value) {
    case 1:
      value = 0;
      break;
    case 2:
      value = 1;
      break;
    case 4:
      value = 2;
      break;
    case 8:
      value = 3;
      break;
    default:
      break;  // written as it is; the field clamps it
  }
  DefaultWrite(ctx, row, value);
}
const char* NameBitsPerPixel(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  switch (value) {
    case 1:
      return "1";
    case 2:
      return "2";
    case 4:
      return "4";
    case 8:
      // The same depth is valid or reserved depending on the panel: a mono panel has no name for 8
      // bits.
      return ctx.GetSetting(setting::ColorMono) == 1 ? "8" : Reserved;
    default:
      return Reserved;
  }
}

// --- Sizes and timings ------------------------------------------------------

std::uint32_t ReadHorzSize(ConfigContext& ctx, const SettingDesc& row) {
  // The field counts groups of 8 pixels, less one: 39 stands for 320 pixels.
  return (DefaultRead(ctx, row) + 1) * 8;
}
std::uint32_t MinHorzSize(ConfigContext&, const SettingDesc&) { return 32; }
std::uint32_t MaxHorzSize(ConfigContext&, const SettingDesc& row) {
  return (FieldMax(row.Mask) + 1) * 8;
}
void WriteHorzSize(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value) {
  // Rounds down to a multiple of 8, so 325 is stored as 39 and reads back as 320. The value must
  // be at least 8, or the unsigned subtraction wraps.
  DefaultWrite(ctx, row, value / 8 - 1);
  // Must follow the write, because the layout is computed from the width read back from the
  // register.
  ctx.RecomputePivotLayout();
}
const char* NameHorzSize(ConfigContext&, const SettingDesc&, std::uint32_t value) {
  static constexpr const char* Sizes[] = {"160", "320", "480", "640", "800"};
  // Here value is a position in the list, not a width: 1 gives "320".
  return value < 5 ? Sizes[value] : nullptr;
}

std::uint32_t ReadVertSize(ConfigContext& ctx, const SettingDesc&) {
  // The height is stored less one, split over two registers: 480 lines are held as 479, which is 1
  // * 256 + 223.
  return ctx.GetSetting(setting::PanelHeightMsb) * 256 + ctx.GetSetting(setting::PanelHeightLsb) +
         1;
}
std::uint32_t MinVertSize(ConfigContext&, const SettingDesc&) { return 1; }
std::uint32_t MaxVertSize(ConfigContext& ctx, const SettingDesc&) {
  return ctx.GetSettingMax(setting::PanelHeightMsb) * 256 +
         ctx.GetSettingMax(setting::PanelHeightLsb) + 1;
}
void WriteVertSize(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  // The value must be at least 1, since 0 would wrap in the subtraction.
  ctx.SetSetting(setting::PanelHeightMsb, (value - 1) / 256);
  ctx.SetSetting(setting::PanelHeightLsb, (value - 1) & 0xFF);
  // The layout does not depend on the height, but the call still resets the Screen 1 start
  // address, so a start address of one's own has to be set after the height.
  ctx.RecomputePivotLayout();
}
const char* NameVertSize(ConfigContext&, const SettingDesc&, std::uint32_t value) {
  static constexpr const char* Sizes[] = {"160", "200", "240", "480", "600"};
  return value < 5 ? Sizes[value] : nullptr;
}

std::uint32_t ReadFplineStart(ConfigContext& ctx, const SettingDesc& row) {
  // The field counts groups of 8 pixel clocks beyond the first two, so 0 means 16 clocks and 3
  // means 40.
  return (DefaultRead(ctx, row) + 2) * 8;
}
std::uint32_t MinFplineStart(ConfigContext&, const SettingDesc&) { return 16; }
std::uint32_t MaxFplineStart(ConfigContext&, const SettingDesc& row) {
  return (FieldMax(row.Mask) + 2) * 8;
}
void WriteFplineStart(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value) {
  // Keeps value / 8 - 2 from wrapping below zero; smaller starts are stored as the minimum, 0 in
  // the field.
  if (value < 16) value = 16;
  DefaultWrite(ctx, row, value / 8 - 2);
}

std::uint32_t ReadHorzNonDisplay(ConfigContext& ctx, const SettingDesc& row) {
  return (DefaultRead(ctx, row) + 4) * 8;
}
std::uint32_t MinHorzNonDisplay(ConfigContext&, const SettingDesc&) { return 32; }
std::uint32_t MaxHorzNonDisplay(ConfigContext&, const SettingDesc& row) {
  return (FieldMax(row.Mask) + 4) * 8;
}
void WriteHorzNonDisplay(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value) {
  // Rounds down to a multiple of 8 clocks: 85 gives 10 - 4 = 6 and reads back as 80. The value
  // must be at least 32, or the subtraction wraps.
  DefaultWrite(ctx, row, value / 8 - 4);
}

std::uint32_t MinFpframeStart(ConfigContext&, const SettingDesc&) { return 1; }

// Values split over two registers.
std::uint32_t ReadScreen1Start(ConfigContext& ctx, const SettingDesc&) {
  // This address is stored as it is, unlike the Screen 2 start and the virtual size below, which
  // are stored less one.
  return ctx.GetSetting(setting::Screen1StartMsb) * 256 + ctx.GetSetting(setting::Screen1StartLsb);
}
std::uint32_t MinScreen1Start(ConfigContext&, const SettingDesc&) { return 0; }
std::uint32_t MaxScreen1Start(ConfigContext& ctx, const SettingDesc&) {
  return ctx.GetSettingMax(setting::Screen1StartMsb) * 256 +
         ctx.GetSettingMax(setting::Screen1StartLsb);
}
void WriteScreen1Start(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  // Both halves are masked, so only the low 16 bits of an address are kept: 0x12345 becomes 0x23
  // and 0x45.
  ctx.SetSetting(setting::Screen1StartMsb, (value / 256) & 0xFF);
  ctx.SetSetting(setting::Screen1StartLsb, value & 0xFF);
}

std::uint32_t ReadScreen2Start(ConfigContext& ctx, const SettingDesc&) {
  return ctx.GetSetting(setting::Screen2StartMsb) * 256 + ctx.GetSetting(setting::Screen2StartLsb) +
         1;
}
std::uint32_t MinScreen2Start(ConfigContext&, const SettingDesc&) { return 1; }
std::uint32_t MaxScreen2Start(ConfigContext& ctx, const SettingDesc&) {
  return ctx.GetSettingMax(setting::Screen2StartMsb) * 256 +
         ctx.GetSettingMax(setting::Screen2StartLsb) + 1;
}
void WriteScreen2Start(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  // Takes values from 1 upward: 1 is stored as 0 and 0, and 257 as 1 and 0.
  ctx.SetSetting(setting::Screen2StartMsb, (value - 1) / 256);
  ctx.SetSetting(setting::Screen2StartLsb, (value - 1) & 0xFF);
}

std::uint32_t ReadScreen1Virtual(ConfigContext& ctx, const SettingDesc&) {
  return ctx.GetSetting(setting::Screen1VirtualSizeMsb) * 256 +
         ctx.GetSetting(setting::Screen1VirtualSizeLsb) + 1;
}
std::uint32_t MinScreen1Virtual(ConfigContext&, const SettingDesc&) { return 1; }
std::uint32_t MaxScreen1Virtual(ConfigContext& ctx, const SettingDesc&) {
  return ctx.GetSettingMax(setting::Screen1VirtualSizeMsb) * 256 +
         ctx.GetSettingMax(setting::Screen1VirtualSizeLsb) + 1;
}
void WriteScreen1Virtual(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  // Same split as the Screen 2 start, so 0 must not be passed here either.
  ctx.SetSetting(setting::Screen1VirtualSizeMsb, (value - 1) / 256);
  ctx.SetSetting(setting::Screen1VirtualSizeLsb, (value - 1) & 0xFF);
}

// --- PivotScan --------------------------------------------------------------

void WritePivotScan(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value) {
  DefaultWrite(ctx, row, value);
  // Runs after the write because the layout depends on the PivotScan bits just stored.
  ctx.RecomputePivotLayout();
}

// --- Enumerated names -------------------------------------------------------

const char* NameTftStn(ConfigContext&, const SettingDesc&, std::uint32_t v) {
  return Pick(v, "STN", "TFT/Q-MIM", nullptr);
}
const char* NameDualSingle(ConfigContext&, const SettingDesc&, std::uint32_t v) {
  return Pick(v, "Single", "Dual", nullptr);
}
const char* NameColorMono(ConfigContext&, const SettingDesc&, std::uint32_t v) {
  return Pick(v, "Mono", "Color", nullptr);
}
const char* NamePolarity(ConfigContext&, const SettingDesc&, std::uint32_t v) {
  return Pick(v, "Active Low", "Active High", nullptr);
}
const char* NameEnabled(ConfigContext&, const SettingDesc&, std::uint32_t v) {
  return Pick(v, "Disabled", "Enabled", nullptr);
}
const char* NameHighPerformance(ConfigContext&, const SettingDesc&, std::uint32_t v) {
  return Pick(v, "Makes MCLK=PCLK/(8/BPP)", "Makes MCLK=PCLK", Reserved);
}
const char* NameHardwareInvert(ConfigContext&, const SettingDesc&, std::uint32_t v) {
  return Pick(v, "FPDAT11 becomes GPIO4", "Invert using FPDAT11", Reserved);
}
const char* NameHardwarePowerSave(ConfigContext&, const SettingDesc&, std::uint32_t v) {
  return Pick(v, "No Effect", "GPIO0 used as Power Save", Reserved);
}
const char* NameSoftwarePowerSave(ConfigContext&, const SettingDesc&, std::uint32_t v) {
  // Only the two ends of the range have a meaning: 0 is power save, 3 is no effect, and the values
  // between are reserved.
  return v == 3 ? "No Effect" : Pick(v, "Power Save", Reserved, Reserved);
}

}  // namespace handlers

// --- Derived values of the whole configuration ------------------------------

std::uint32_t ConfigContext::PivotLineBytes() {
  std::uint32_t w = GetSetting(setting::PanelWidth);
  // With the select bit 0 a rotated line is widened to a power of two: 320 pixels at 8 bits per
  // pixel take 512 bytes. With the bit set the width is used as it is, and the line takes 320
  // bytes.
  if (GetSetting(setting::PivotScanSelect) == 0) {
    std::uint32_t power = 1;
    while (power < w) power <<= 1;  // w is at most 1024
    w = power;
  }
  return GetSetting(setting::BitsPerPixel) * w / 8;
}

void ConfigContext::RecomputePivotLayout() {
  if (GetSetting(setting::PivotScanEnable) == 0) {
    // With PivotScan off only the start address is reset; the line byte count keeps its value.
    SetSetting(setting::Screen1Start, 0);
    return;
  }
  const std::uint32_t n = PivotLineBytes();
  // The rotated picture starts at the last byte of its first line: 511 for a line of 512 bytes.
  SetSetting(setting::Screen1Start, n - 1);
  // Only the low 8 bits of the line length are stored, so 320 becomes 64 and 512 becomes 0.
  SetSetting(setting::LineByteCount, n & 0xFF);
}

std::uint32_t ConfigContext::PanelPixelClock() {
  // The divide setting is stored less one, so 0 passes the clock through and 1 halves it.
  return GetSetting(setting::PixelClock) / (GetSetting(setting::InputClockDivide) + 1);
}

std::uint32_t ConfigContext::PanelFrameRate() {
  // The pixel clocks of a whole frame, non-display periods included: (10 + 240) * (80 + 320) =
  // 100,000, so 6 MHz gives 60 Hz. Width and height each read as at least 1, so the divisor is not
  // zero.
  const std::uint32_t t =
      (GetSetting(setting::VertNonDisplayPeriod) + GetSetting(setting::PanelHeight)) *
      (GetSetting(setting::HorzNonDisplayPeriod) + GetSetting(setting::PanelWidth));
  return PanelPixelClock() / t;
}

std::uint32_t ConfigContext::RecomputeFrameRate() {
  const std::uint32_t rate = PanelFrameRate();
  SetSetting(setting::FrameRate, rate);
  // Returns the computed rate, while the record keeps only its low 16 bits.
  return rate;
}

void ConfigContext::UpdateLineByteCount() {
  const std::uint32_t bpp = GetSetting(setting::BitsPerPixel);
  // With PivotScan on the picture is turned, so a displayed line runs along the panel's height.
  const std::uint32_t size = GetSetting(setting::PivotScanEnable) != 0
                                 ? GetSetting(setting::PanelHeight)
                                 : GetSetting(setting::PanelWidth);
  std::uint32_t count = bpp * size / 8;
  // Too large a count is capped here, whereas RecomputePivotLayout keeps the low 8 bits: 320 bytes
  // give 255 here and 64 there.
  if (count > 255) count = 255;
  SetSetting(setting::LineByteCount, count);
}

// --- Text helpers -----------------------------------------------------------

const char* ConfigContext::GetPanelSummary() {
  // The result is built in a scratch buffer that the caller does not own. A TFT panel gives text
  // such as "320x240x8bpp 60Hz Color 12-Bit TFT/Q-MIM (PCLK=6.000MHz)".
  char* text = ScratchText();
  const bool tft = GetSetting(setting::TftStn) == 1;
  const char* color = nullptr;
  const char* width = nullptr;
  const char* panel = nullptr;
  const char* repeat = nullptr;
  GetValueName(setting::ColorMono, GetSetting(setting::ColorMono), &color);
  GetValueName(setting::DataWidthSelect, GetSetting(setting::DataWidthSelect), &width);
  GetValueName(setting::TftStn, GetSetting(setting::TftStn), &panel);
  // Frame repeat is shown for passive panels only; for TFT both the name and the comma before it
  // are left out.
  if (!tft) GetValueName(setting::FrameRepeat, GetSetting(setting::FrameRepeat), &repeat);
  // Whole kHz, split below into MHz and three zero-padded decimals: 25,175,000 Hz prints as
  // 25.175.
  const std::uint32_t k = GetSetting(setting::PixelClock) / 1000;
  std::snprintf(text, ScratchTextSize, "%ux%ux%ubpp %uHz %s %s %s%s%s (PCLK=%u.%03uMHz)",
                GetSetting(setting::PanelWidth), GetSetting(setting::PanelHeight),
                GetSetting(setting::BitsPerPixel), GetSetting(setting::FrameRate),
                color ? color : "", width ? width : "", panel ? panel : "", tft ? "" : ", ",
                tft ? "" : (repeat ? repeat : ""), k / 1000, k % 1000);
  return text;
}

const char* ConfigContext::ToMixedCase(const char* source) {
  static constexpr const char* SpecialWords[] = {"FPLine", "FPFrame", "MOD", "PiP", "GPIO",  "PWM",
                                                 "BLT",    "ROP",     "USB", "EP1", "EP2",   "EP3",
                                                 "EP4",    "FIFO",    "MSB", "LSB", "USBFC", "IO"};
  // The input is cut up in one buffer while the output grows in the other, so the two calls must
  // give different buffers. "GPIO_STATUS" becomes "GPIOStatus", and a null source gives an empty
  // text.
  char* copy = ScratchText();
  char* result = ScratchText();
  std::snprintf(copy, ScratchTextSize, "%s", source ? source : "");
  std::size_t used = 0;
  char* cursor = copy;
  while (*cursor) {
    // Skips leading and repeated underscores, so a piece has at least one character when its first
    // letter is raised below.
    if (*cursor == '_') {
      ++cursor;
      continue;
    }
    char* piece = cursor;
    while (*cursor && *cursor != '_') ++cursor;
    // Ends the piece in place and steps past the underscore. At the end of the text the cursor
    // stays on the zero, which stops the outer loop.
    if (*cursor) *cursor++ = '\0';
    for (char* c = piece; *c; ++c) *c = LowerAscii(*c);
    *piece = UpperAscii(*piece);
    const char* word = piece;
    for (const char* special : SpecialWords) {
      // Only a whole piece matches: "IO" keeps its capitals, but "GPIO0" becomes "Gpio0". A match
      // has the same length as the piece, so the result never outgrows the copy.
      if (EqualIgnoringCase(piece, special)) {
        word = special;
        break;
      }
    }
    const std::size_t length = std::strlen(word);
    if (used + length >= ScratchTextSize) break;
    std::memcpy(result + used, word, length);
    used += length;
  }
  result[used] = '\0';
  return result;
}

const char* ConfigContext::FormatPadded(int width, const char* format, ...) {
  char* text = ScratchText();
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(text, ScratchTextSize, format, args);
  va_end(args);
  if (length < 0) length = 0;
  // vsnprintf returns the length the full text would have had, which can exceed the buffer, so it
  // is cut to what was really written.
  std::size_t used = std::min<std::size_t>(length, ScratchTextSize - 1);
  auto put = [&](char c) {
    // Drops characters once only the place of the terminating zero is left.
    if (used + 1 < ScratchTextSize) text[used++] = c;
  };
  put(',');
  // Pads the text and its comma to width characters: "10" in a width of 8 gets five spaces. If
  // they are already longer than width, or width is negative, two spaces separate the next item.
  // The field is limited to the buffer because put stops advancing there and the loop would not
  // end.
  if (width >= 0 && used <= static_cast<std::size_t>(width)) {
    // A field wider than the buffer ends with the buffer.
    const std::size_t field = std::min<std::size_t>(width, ScratchTextSize - 1);
    while (used < field) put(' ');
  } else {
    put(' ');
    put(' ');
  }
  text[used] = '\0';
  return text;
}

}  // namespace qvd
