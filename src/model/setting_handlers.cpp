// The behaviour of the settings that are not plain register fields, the
// derived values and the text helpers shared by the exporters.
#include "model/setting_handlers.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "model/config_context.h"

namespace qvd {

namespace {

// Settings the rules refer to.
constexpr SettingId kClki = 2, kFrameRate = 5, kPixelClock = 9;
constexpr SettingId kTft = 15, kDual = 16, kColor = 17, kFrameRepeat = 27;
constexpr SettingId kWidthSelect = 22, kBitsPerPixel = 23, kHighPerformance = 24;
constexpr SettingId kInputDivide = 25;
constexpr SettingId kHorzSize = 34, kVertSize = 35, kVertSizeLsb = 36, kVertSizeMsb = 37;
constexpr SettingId kHorzNonDisplay = 39, kVertNonDisplay = 42;
constexpr SettingId kScreen1Start = 44, kScreen1Lsb = 45, kScreen1Msb = 46;
constexpr SettingId kScreen2Lsb = 48, kScreen2Msb = 49;
constexpr SettingId kScreen1VirtualLsb = 52, kScreen1VirtualMsb = 53;
constexpr SettingId kPivotEnable = 63, kPivotSelect = 64, kPivotClock = 66, kLineByteCount = 67;

// Register 01h: the data-width field W of settings 21 and 22.
constexpr std::uint32_t kModeRegister = 0x01;
constexpr std::uint32_t kWidthMask = 0x03;

std::uint32_t Width(const ConfigContext& ctx) { return ctx.Record.Regs[kModeRegister] & kWidthMask; }

// Writes W like any register field: a value above the field clamps to 3.
void SetWidth(ConfigContext& ctx, std::uint32_t w) {
  if (w > kWidthMask) w = kWidthMask;
  std::uint8_t& byte = ctx.Record.Regs[kModeRegister];
  byte = static_cast<std::uint8_t>((byte & ~kWidthMask) | w);
}

// Passive panel width in bits by k = W + 4 x dual + 8 x colour; 0 when invalid.
constexpr std::uint8_t kPassiveWidth[16] = {4, 8, 0, 0, 0, 8, 0, 0, 4, 8, 0, 8, 0, 8, 0, 0};

std::uint32_t PassiveIndex(ConfigContext& ctx) {
  return Width(ctx) + 4 * ctx.GetSetting(kDual) + 8 * ctx.GetSetting(kColor);
}

// The width writes of settings 21 and 22 on a passive panel, by
// j = wide + 2 x dual + 4 x colour (j above 7 only reaches here from 22).
void WritePassiveWidth(ConfigContext& ctx, std::uint32_t j) {
  if (j == 5) {
    SetWidth(ctx, ctx.Format2Requested ? 3 : 1);
  } else if (j <= 7) {
    SetWidth(ctx, j & 1);
    ctx.Format2Requested = false;
  } else {
    SetWidth(ctx, 0);
  }
}

const char* Pick(std::uint32_t value, const char* zero, const char* one, const char* other) {
  return value == 0 ? zero : value == 1 ? one : other;
}

constexpr const char* kReserved = "<RESERVED>";

bool EqualIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

}  // namespace

namespace handlers {

// --- Values in the record and the context -----------------------------------

std::uint32_t ReadController(ConfigContext&, const SettingDesc&) {
  return static_cast<std::uint32_t>(std::strlen(ControllerNumber));
}
std::uint32_t MaxController(ConfigContext&, const SettingDesc&) { return 6; }
void WriteIgnored(ConfigContext&, const SettingDesc&, std::uint32_t) {}

std::uint32_t ReadClki(ConfigContext& ctx, const SettingDesc&) { return ctx.Record.ClkiKhz * 1000u; }
void WriteClki(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  ctx.Record.ClkiKhz = value / 1000u;
}
const char* NameClki(ConfigContext&, const SettingDesc&, std::uint32_t value) {
  static constexpr const char* kChoices[] = {"6.000",  "10.000", "12.000", "15.000",
                                             "20.000", "25.000", "25.175", "30.000",
                                             "33.333", "40.000", "50.000"};
  return value < sizeof kChoices / sizeof kChoices[0] ? kChoices[value] : nullptr;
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
  ctx.Record.FrameRate = static_cast<std::uint16_t>(value & 0xFFFF);
}
std::uint32_t ReadPowerOffDelay(ConfigContext& ctx, const SettingDesc&) { return ctx.LcdPowerOffDelay; }
void WritePowerOffDelay(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  ctx.LcdPowerOffDelay = value;
}
std::uint32_t ReadPowerOnDelay(ConfigContext& ctx, const SettingDesc&) { return ctx.LcdPowerOnDelay; }
void WritePowerOnDelay(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  ctx.LcdPowerOnDelay = value;
}

// --- Derived values ---------------------------------------------------------

std::uint32_t ReadRequiredMemory(ConfigContext& ctx, const SettingDesc&) {
  return ctx.GetSetting(kHorzSize) * ctx.GetSetting(kBitsPerPixel) / 8 * ctx.GetSetting(kVertSize);
}
std::uint32_t ReadAvailableMemory(ConfigContext&, const SettingDesc&) { return 40960; }

std::uint32_t ReadPixelClock(ConfigContext& ctx, const SettingDesc&) {
  const std::uint32_t clki = ctx.GetSetting(kClki);
  if (ctx.GetSetting(kPivotEnable) == 0) return clki;
  const std::uint32_t select = ctx.GetSetting(kPivotClock);
  if (select > 0) return clki / (1u << select);
  return clki / (ctx.GetSetting(kPivotSelect) + 1);
}

std::uint32_t ReadMemoryClock(ConfigContext& ctx, const SettingDesc&) {
  const std::uint32_t clki = ctx.GetSetting(kClki);
  if (ctx.GetSetting(kPivotEnable) != 0) {
    const std::uint32_t select = ctx.GetSetting(kPivotClock);
    if (select == 0) return clki;
    const std::uint32_t power = ctx.GetSetting(kPivotSelect) != 0 ? select - 1 : select;
    return clki / (1u << power);
  }
  const std::uint32_t pclk = ctx.GetSetting(kPixelClock);
  if (ctx.GetSetting(kHighPerformance) != 0) return pclk;
  return pclk / (8 / ctx.GetSetting(kBitsPerPixel));
}

// --- Panel data format ------------------------------------------------------

std::uint32_t ReadDataFormat(ConfigContext& ctx, const SettingDesc&) {
  ctx.Format2Requested = ctx.GetSetting(kTft) == 0 && ctx.GetSetting(kColor) == 1 &&
                         ctx.GetSetting(kDual) == 0 && Width(ctx) == 3;
  return ctx.Format2Requested ? 1 : 0;
}
void WriteDataFormat(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  ctx.Format2Requested = value == 1;
  if (ctx.GetSetting(kTft) == 0 && ctx.GetSetting(kColor) == 1 && ctx.GetSetting(kDual) == 0 &&
      (Width(ctx) & 1))
    SetWidth(ctx, value != 0 ? 3 : 1);
}
const char* NameDataFormat(ConfigContext&, const SettingDesc&, std::uint32_t value) {
  return Pick(value, "Format 1", "Format 2", nullptr);
}

std::uint32_t ReadDataWidthBits(ConfigContext& ctx, const SettingDesc&) {
  if (ctx.GetSetting(kTft) == 1) return (ctx.GetSetting(kWidthSelect) & 1) ? 12 : 9;
  return kPassiveWidth[PassiveIndex(ctx)];
}
void WriteDataWidthBits(ConfigContext& ctx, const SettingDesc&, std::uint32_t bits) {
  if (ctx.GetSetting(kTft) == 1) {
    SetWidth(ctx, bits == 12 ? 1 : 0);
    return;
  }
  WritePassiveWidth(ctx, (bits == 8 ? 1 : 0) + 2 * ctx.GetSetting(kDual) + 4 * ctx.GetSetting(kColor));
}

std::uint32_t ReadDataWidthSelect(ConfigContext& ctx, const SettingDesc&) {
  if (ctx.GetSetting(kTft) == 1) return Width(ctx) & 1;
  return kPassiveWidth[PassiveIndex(ctx)] == 8 ? 1 : 0;
}
void WriteDataWidthSelect(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  if (ctx.GetSetting(kTft) == 1) {
    SetWidth(ctx, value);
    return;
  }
  WritePassiveWidth(ctx, value + 2 * ctx.GetSetting(kDual) + 4 * ctx.GetSetting(kColor));
}
const char* NameDataWidth(ConfigContext& ctx, const SettingDesc&, std::uint32_t) {
  const std::uint32_t select = ctx.GetSetting(kWidthSelect);
  if (ctx.GetSetting(kTft) == 1) return (select & 1) ? "12-Bit" : "9-Bit";
  switch (select + 4 * ctx.GetSetting(kDual) + 8 * ctx.GetSetting(kColor)) {
    case 0:
    case 8:
      return "4-Bit";
    case 1:
    case 5:
    case 9:
    case 13:
      return "8-Bit";
    default:
      return kReserved;
  }
}

// --- Bits per pixel ---------------------------------------------------------

std::uint32_t ReadBitsPerPixel(ConfigContext& ctx, const SettingDesc& row) {
  return 1u << DefaultRead(ctx, row);
}
std::uint32_t MinBitsPerPixel(ConfigContext&, const SettingDesc&) { return 1; }
std::uint32_t MaxBitsPerPixel(ConfigContext& ctx, const SettingDesc&) {
  return ctx.GetSetting(kColor) == 1 ? 8 : 4;
}
void WriteBitsPerPixel(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value) {
  switch (value) {
    case 1: value = 0; break;
    case 2: value = 1; break;
    case 4: value = 2; break;
    case 8: value = 3; break;
    default: break;  // written as it is; the field clamps it
  }
  DefaultWrite(ctx, row, value);
}
const char* NameBitsPerPixel(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  switch (value) {
    case 1: return "1";
    case 2: return "2";
    case 4: return "4";
    case 8: return ctx.GetSetting(kColor) == 1 ? "8" : kReserved;
    default: return kReserved;
  }
}

// --- Sizes and timings ------------------------------------------------------

std::uint32_t ReadHorzSize(ConfigContext& ctx, const SettingDesc& row) {
  return (DefaultRead(ctx, row) + 1) * 8;
}
std::uint32_t MinHorzSize(ConfigContext&, const SettingDesc&) { return 32; }
std::uint32_t MaxHorzSize(ConfigContext&, const SettingDesc& row) { return (FieldMax(row.Mask) + 1) * 8; }
void WriteHorzSize(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value) {
  DefaultWrite(ctx, row, value / 8 - 1);
  ctx.RecomputePivotLayout();
}
const char* NameHorzSize(ConfigContext&, const SettingDesc&, std::uint32_t value) {
  static constexpr const char* kSizes[] = {"160", "320", "480", "640", "800"};
  return value < 5 ? kSizes[value] : nullptr;
}

std::uint32_t ReadVertSize(ConfigContext& ctx, const SettingDesc&) {
  return ctx.GetSetting(kVertSizeMsb) * 256 + ctx.GetSetting(kVertSizeLsb) + 1;
}
std::uint32_t MinVertSize(ConfigContext&, const SettingDesc&) { return 1; }
std::uint32_t MaxVertSize(ConfigContext& ctx, const SettingDesc&) {
  return ctx.GetSettingMax(kVertSizeMsb) * 256 + ctx.GetSettingMax(kVertSizeLsb) + 1;
}
void WriteVertSize(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  ctx.SetSetting(kVertSizeMsb, (value - 1) / 256);
  ctx.SetSetting(kVertSizeLsb, (value - 1) & 0xFF);
  ctx.RecomputePivotLayout();
}
const char* NameVertSize(ConfigContext&, const SettingDesc&, std::uint32_t value) {
  static constexpr const char* kSizes[] = {"160", "200", "240", "480", "600"};
  return value < 5 ? kSizes[value] : nullptr;
}

std::uint32_t ReadFplineStart(ConfigContext& ctx, const SettingDesc& row) {
  return (DefaultRead(ctx, row) + 2) * 8;
}
std::uint32_t MinFplineStart(ConfigContext&, const SettingDesc&) { return 16; }
std::uint32_t MaxFplineStart(ConfigContext&, const SettingDesc& row) {
  return (FieldMax(row.Mask) + 2) * 8;
}
void WriteFplineStart(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value) {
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
  DefaultWrite(ctx, row, value / 8 - 4);
}

std::uint32_t MinFpframeStart(ConfigContext&, const SettingDesc&) { return 1; }

// Values split over two registers.
std::uint32_t ReadScreen1Start(ConfigContext& ctx, const SettingDesc&) {
  return ctx.GetSetting(kScreen1Msb) * 256 + ctx.GetSetting(kScreen1Lsb);
}
std::uint32_t MinScreen1Start(ConfigContext&, const SettingDesc&) { return 0; }
std::uint32_t MaxScreen1Start(ConfigContext& ctx, const SettingDesc&) {
  return ctx.GetSettingMax(kScreen1Msb) * 256 + ctx.GetSettingMax(kScreen1Lsb);
}
void WriteScreen1Start(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  ctx.SetSetting(kScreen1Msb, (value / 256) & 0xFF);
  ctx.SetSetting(kScreen1Lsb, value & 0xFF);
}

std::uint32_t ReadScreen2Start(ConfigContext& ctx, const SettingDesc&) {
  return ctx.GetSetting(kScreen2Msb) * 256 + ctx.GetSetting(kScreen2Lsb) + 1;
}
std::uint32_t MinScreen2Start(ConfigContext&, const SettingDesc&) { return 1; }
std::uint32_t MaxScreen2Start(ConfigContext& ctx, const SettingDesc&) {
  return ctx.GetSettingMax(kScreen2Msb) * 256 + ctx.GetSettingMax(kScreen2Lsb) + 1;
}
void WriteScreen2Start(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  ctx.SetSetting(kScreen2Msb, (value - 1) / 256);
  ctx.SetSetting(kScreen2Lsb, (value - 1) & 0xFF);
}

std::uint32_t ReadScreen1Virtual(ConfigContext& ctx, const SettingDesc&) {
  return ctx.GetSetting(kScreen1VirtualMsb) * 256 + ctx.GetSetting(kScreen1VirtualLsb) + 1;
}
std::uint32_t MinScreen1Virtual(ConfigContext&, const SettingDesc&) { return 1; }
std::uint32_t MaxScreen1Virtual(ConfigContext& ctx, const SettingDesc&) {
  return ctx.GetSettingMax(kScreen1VirtualMsb) * 256 + ctx.GetSettingMax(kScreen1VirtualLsb) + 1;
}
void WriteScreen1Virtual(ConfigContext& ctx, const SettingDesc&, std::uint32_t value) {
  ctx.SetSetting(kScreen1VirtualMsb, (value - 1) / 256);
  ctx.SetSetting(kScreen1VirtualLsb, (value - 1) & 0xFF);
}

// --- PivotScan --------------------------------------------------------------

void WritePivotScan(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value) {
  DefaultWrite(ctx, row, value);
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
  return Pick(v, "Makes MCLK=PCLK/(8/BPP)", "Makes MCLK=PCLK", kReserved);
}
const char* NameHardwareInvert(ConfigContext&, const SettingDesc&, std::uint32_t v) {
  return Pick(v, "FPDAT11 becomes GPIO4", "Invert using FPDAT11", kReserved);
}
const char* NameHardwarePowerSave(ConfigContext&, const SettingDesc&, std::uint32_t v) {
  return Pick(v, "No Effect", "GPIO0 used as Power Save", kReserved);
}
const char* NameSoftwarePowerSave(ConfigContext&, const SettingDesc&, std::uint32_t v) {
  return v == 3 ? "No Effect" : Pick(v, "Power Save", kReserved, kReserved);
}

}  // namespace handlers

// --- Derived values of the whole configuration ------------------------------

void ConfigContext::RecomputePivotLayout() {
  if (GetSetting(kPivotEnable) == 0) {
    SetSetting(kScreen1Start, 0);
    return;
  }
  std::uint32_t w = GetSetting(kHorzSize);
  if (GetSetting(kPivotSelect) == 0) {
    std::uint32_t power = 1;
    while (power < w) power <<= 1;  // w is at most 1024
    w = power;
  }
  const std::uint32_t n = GetSetting(kBitsPerPixel) * w / 8;
  SetSetting(kScreen1Start, n - 1);
  SetSetting(kLineByteCount, n & 0xFF);
}

std::uint32_t ConfigContext::RecomputeFrameRate() {
  const std::uint32_t p = GetSetting(kPixelClock) / (GetSetting(kInputDivide) + 1);
  const std::uint32_t t = (GetSetting(kVertNonDisplay) + GetSetting(kVertSize)) *
                          (GetSetting(kHorzNonDisplay) + GetSetting(kHorzSize));
  const std::uint32_t rate = p / t;
  SetSetting(kFrameRate, rate);
  return rate;
}

void ConfigContext::UpdateLineByteCount() {
  const std::uint32_t bpp = GetSetting(kBitsPerPixel);
  const std::uint32_t size = GetSetting(kPivotEnable) != 0 ? GetSetting(kVertSize) : GetSetting(kHorzSize);
  std::uint32_t count = bpp * size / 8;
  if (count > 255) count = 255;
  SetSetting(kLineByteCount, count);
}

// --- Text helpers -----------------------------------------------------------

const char* ConfigContext::GetPanelSummary() {
  char* text = ScratchText();
  const bool tft = GetSetting(kTft) == 1;
  const char* color = nullptr;
  const char* width = nullptr;
  const char* panel = nullptr;
  const char* repeat = nullptr;
  GetValueName(kColor, GetSetting(kColor), &color);
  GetValueName(kWidthSelect, GetSetting(kWidthSelect), &width);
  GetValueName(kTft, GetSetting(kTft), &panel);
  if (!tft) GetValueName(kFrameRepeat, GetSetting(kFrameRepeat), &repeat);
  const std::uint32_t k = GetSetting(kPixelClock) / 1000;
  std::snprintf(text, ScratchTextSize, "%ux%ux%ubpp %uHz %s %s %s%s%s (PCLK=%u.%03uMHz)",
                GetSetting(kHorzSize), GetSetting(kVertSize), GetSetting(kBitsPerPixel),
                GetSetting(kFrameRate), color ? color : "", width ? width : "", panel ? panel : "",
                tft ? "" : ", ", tft ? "" : (repeat ? repeat : ""), k / 1000, k % 1000);
  return text;
}

const char* ConfigContext::ToMixedCase(const char* source) {
  static constexpr const char* kSpecialWords[] = {
      "FPLine", "FPFrame", "MOD", "PiP", "GPIO",  "PWM", "BLT", "ROP", "USB",
      "EP1",    "EP2",     "EP3", "EP4", "FIFO", "MSB", "LSB", "USBFC", "IO"};
  char* copy = ScratchText();
  char* result = ScratchText();
  std::snprintf(copy, ScratchTextSize, "%s", source ? source : "");
  std::size_t used = 0;
  char* cursor = copy;
  while (*cursor) {
    if (*cursor == '_') {
      ++cursor;
      continue;
    }
    char* piece = cursor;
    while (*cursor && *cursor != '_') ++cursor;
    if (*cursor) *cursor++ = '\0';
    for (char* c = piece; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    if (*piece >= 'a' && *piece <= 'z') *piece = static_cast<char>(*piece - 'a' + 'A');
    const char* word = piece;
    for (const char* special : kSpecialWords) {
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
  std::size_t used = std::min<std::size_t>(length, ScratchTextSize - 1);
  auto put = [&](char c) {
    if (used + 1 < ScratchTextSize) text[used++] = c;
  };
  put(',');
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
