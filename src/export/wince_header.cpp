// mode%u.h: one mode entry of a WinCE display driver.
#include "export/export_builders.h"
#include "export/banner.h"
#include "model/config_context.h"
#include "model/register_table.h"
#include "model/setting_ids.h"

namespace qvd {

namespace {
// The registers a mode entry programs, in index order: neither the revision
// code, the look-up table, GPIO and scratch pad, nor the unused ones.
constexpr int WinCeRegisters[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                                  0x0B, 0x0C, 0x0D, 0x0F, 0x10, 0x12, 0x13, 0x14, 0x1B, 0x1C};
// Adding or removing a register stops the build here until the count is changed on purpose.
static_assert(sizeof(WinCeRegisters) / sizeof(WinCeRegisters[0]) == 20);
}  // namespace

// Writes one brace-enclosed entry with no declaration around it, for use inside an initializer in
// the driver. First comes the mode description, then the list of register index and value pairs.
std::size_t BuildWinCeHeader(ConfigContext& ctx, char* buffer, std::size_t capacity, unsigned mode,
                             unsigned build) {
  if (!buffer) return 0;
  const unsigned n = mode;
  const std::uint32_t w = ctx.GetSetting(setting::PanelWidth);
  const std::uint32_t h = ctx.GetSetting(setting::PanelHeight);
  const std::uint32_t d = ctx.GetSetting(setting::BitsPerPixel);
  const bool rotated = ctx.GetSetting(setting::PivotScanEnable) != 0;
  // With 0 bits per pixel the divisor becomes 1, so the division stays defined.
  const std::uint32_t k = 32 / (d ? d : 1);  // pixels per 32-bit word
  // Example: 320 pixels at 4 bits give k = 8, a stride of 160 bytes and 320 / 8 = 40 words.
  // Rotated, the stride is 256 pixels, so 128 bytes and 32 words. BuildGenericHeader takes its
  // rotated line length from LineByteCount instead, so the two files can differ there.
  const std::uint32_t stridePixels = rotated ? 256 : w;
  const std::uint32_t strideBytes = stridePixels * d / 8;

  TextOut out(buffer, capacity);
  static const char* const purpose[] = {
      "//  This file INSTANTIATES the a WinCE mode structure, and should",
      "//  only be included, one time, by a WinCE display driver.",
  };
  WriteHeaderBanner(out, ctx, "WinCE Header", true, purpose, 2, build);
  out.Line("");
  // The mode number is part of the guard, so headers for different modes can be included in the
  // same source file.
  out.Printf("#ifndef __MODE%u_H__\n", n);
  out.Printf("#define __MODE%u_H__\n", n);
  out.Line("");
  out.Printf("#define Orvel%uBpp\n", unsigned{d});
  out.Line("");
  // From here on the values are positional: the driver's compiler assigns them by place alone, and
  // the comments are the only labels. Lines must not be reordered without changing the driver's
  // structure.
  out.Line("{");
  out.Line("    {");
  // A rotated mode swaps the sizes and strides 256 pixels; the comment
  // always shows the panel as it is.
  out.Printf("        %u,%u,%u,%u,%u/%u,gpe%uBpp,  // Mode #%u: %u x %u %uBpp StrideInDword=%u\n",
             n, unsigned{rotated ? h : w}, unsigned{rotated ? w : h}, unsigned{d},
             unsigned{stridePixels}, unsigned{k}, unsigned{d}, n, unsigned{w}, unsigned{h},
             unsigned{d}, unsigned{stridePixels / k});
  // The casts to int here and below match "%d", which expects a signed argument.
  out.Printf("        %s// Stride in Pixel\n",
             ctx.FormatPadded(28, "%d", static_cast<int>(stridePixels)));
  out.Printf("        %s// Stride in Byte\n",
             ctx.FormatPadded(28, "%d", static_cast<int>(strideBytes)));
  out.Printf("        %s// Palette Size\n", ctx.FormatPadded(28, "%d", 256));
  out.Printf(
      "        %s// Physical Memory Address\n",
      ctx.FormatPadded(28, "0x%08XL", unsigned{ctx.GetSetting(setting::DisplayBufferAddress)}));
  out.Printf(
      "        %s// Physical Display Memory Size\n",
      ctx.FormatPadded(28, "%d", static_cast<int>(ctx.GetSetting(setting::AvailableMemory))));
  out.Printf("        %s// Physical Register Address\n",
             ctx.FormatPadded(28, "0x%08XL", unsigned{ctx.GetSetting(setting::RegisterAddress)}));
  out.Printf("        %s// Physical Register Size\n", ctx.FormatPadded(28, "%d", 31));
  // The flag, the swapped sizes and the 256-pixel stride all hang on the same rotated value, so
  // they must change together.
  out.Printf("        %s// Flags\n", ctx.FormatPadded(28, "%s", rotated ? "mfR90" : "0"));
  // The clock and the frame rate are read from ctx.Record directly, while the addresses and the
  // memory size go through GetSetting.
  out.Printf("        %s// CLKI frequency (in kHz)\n",
             ctx.FormatPadded(28, "%d", static_cast<int>(ctx.Record.ClkiKhz)));
  out.Printf("        %s// Frame Rate (in Hz)\n",
             ctx.FormatPadded(28, "%u", unsigned{ctx.Record.FrameRate}));
  out.Line("    },");
  out.Line("    {");
  // Each index in WinCeRegisters is used directly as a position in Regs, so it must stay below
  // RegisterCount.
  for (const int index : WinCeRegisters) {
    out.Printf("        %s0x%02X,     // %s\n",
               ctx.FormatPadded(12, "0x%04X", static_cast<unsigned>(index)),
               unsigned{ctx.Record.Regs[index]}, GetRegisterName(index));
  }
  // This closing pair has an index that is not in WinCeRegisters, so it cannot be mistaken for one
  // of the registers above.
  out.Line("        0xFFFF,     0x00");
  out.Line("    }");
  // The comma after the brace lets another mode entry follow in the same list.
  out.Line("},");
  out.Line("");
  out.Printf("#endif // __MODE%u_H__\n", n);
  return out.Length();
}

}  // namespace qvd
