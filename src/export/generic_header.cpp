// qvd%s.h: geometry, clocks, addresses and every register for any driver.
#include "export/export_builders.h"
#include "export/banner.h"
#include "model/config_context.h"
#include "model/register_table.h"
#include "model/setting_ids.h"

namespace qvd {

// The settings are read first, because rotation decides both the line length and which panel side
// is printed as the width. Then come the defines, the palette macros, the types and the register
// table, in that order.
std::size_t BuildGenericHeader(ConfigContext& ctx, char* buffer, std::size_t capacity,
                               unsigned build) {
  if (!buffer) return 0;
  // Example: a 320 x 240 panel at 4 bits per pixel has lines of 320 * 4 / 8 = 160 bytes. Rotated,
  // it is written as 240 wide and 320 high, and the line length comes from the LineByteCount
  // setting instead.
  const std::uint32_t w = ctx.GetSetting(setting::PanelWidth);
  const std::uint32_t h = ctx.GetSetting(setting::PanelHeight);
  const std::uint32_t d = ctx.GetSetting(setting::BitsPerPixel);
  const bool rotated = ctx.GetSetting(setting::PivotScanEnable) != 0;
  // Rotated, a scan line is what the line byte count says.
  const std::uint32_t scanline = rotated ? ctx.GetSetting(setting::LineByteCount) : w * d / 8;

  TextOut out(buffer, capacity);
  static const char* const purpose[] = {
      "//  This file defines the configuration environment and registers,",
      "//  which can be used by any software, such as display drivers.",
      "//",
      "//  PLEASE NOTE: If you FTP this file to a non-Windows platform, make",
      "//               sure you transfer this file using ASCII, not BINARY",
      "//               mode.",
  };
  // The 6 is the number of purpose lines above and must change with them.
  WriteHeaderBanner(out, ctx, "Generic Header", true, purpose, 6, build);
  out.Line("");
  // Gives each setting as plain unsigned, the type "%u" and "%X" expect from a variable argument
  // list.
  auto value = [&ctx](SettingId id) { return unsigned{ctx.GetSetting(id)}; };
  out.Printf("#define QVD_DISPLAY_WIDTH               %u\n", unsigned{rotated ? h : w});
  out.Printf("#define QVD_DISPLAY_HEIGHT              %u\n", unsigned{rotated ? w : h});
  out.Printf("#define QVD_DISPLAY_BPP                 %u\n", unsigned{d});
  out.Printf("#define QVD_DISPLAY_SCANLINE_BYTES      %u\n", unsigned{scanline});
  out.Printf("#define QVD_DISPLAY_FRAME_RATE          %u\n", value(setting::FrameRate));
  out.Printf("#define QVD_DISPLAY_PCLK                %uL\n", value(setting::PixelClock));
  out.Printf("#define QVD_PHYSICAL_REG_ADDR           0x%08XL\n", value(setting::RegisterAddress));
  out.Printf("#define QVD_PHYSICAL_VMEM_ADDR          0x%08XL\n",
             value(setting::DisplayBufferAddress));
  // The register size and, below, the palette size are constants, not settings; BuildWinCeHeader
  // writes the same 31 and 256, so change them together.
  out.Printf("#define QVD_PHYSICAL_REG_SIZE           %uL\n", 31u);
  out.Printf("#define QVD_PHYSICAL_VMEM_SIZE          %uL\n", value(setting::AvailableMemory));
  out.Printf("#define QVD_PALETTE_SIZE                %u\n", 256u);
  // The same setting as QVD_DISPLAY_FRAME_RATE, written under a second name; both must show the
  // same value.
  out.Printf("#define QVD_FRAME_RATE                  %u\n", value(setting::FrameRate));
  out.Printf("#define QVD_POWER_DELAY_OFF             %u\n", value(setting::LcdPowerOffDelay));
  out.Printf("#define QVD_POWER_DELAY_ON              %u\n", value(setting::LcdPowerOnDelay));
  out.Line("#define QVD_REGDELAYOFF                 0xFE");
  out.Line("#define QVD_REGDELAYON                  0xFF");
  out.Line("");
  // 0x15 and 0x17: the look-up table address and data registers.
  out.Line("#define QVD_WRITE_PALETTE(p,i,r,g,b)  \\");
  // The index goes out first, then red, green and blue all go to the one data address, so the
  // order of the writes is what tells them apart. The volatile casts keep the compiler from
  // merging or dropping them. Each line but the last must end in a backslash, or the macro breaks
  // off.
  out.Line("  {  \\");
  out.Line("  ((volatile QVD_VALUE*)(p))[0x15/sizeof(QVD_VALUE)] = (QVD_VALUE)(i); \\");
  out.Line("  ((volatile QVD_VALUE*)(p))[0x17/sizeof(QVD_VALUE)] = (QVD_VALUE)(r); \\");
  out.Line("  ((volatile QVD_VALUE*)(p))[0x17/sizeof(QVD_VALUE)] = (QVD_VALUE)(g); \\");
  out.Line("  ((volatile QVD_VALUE*)(p))[0x17/sizeof(QVD_VALUE)] = (QVD_VALUE)(b); \\");
  out.Line("  }");
  out.Line("");
  // The same sequence for reading: r, g and b receive values, so the caller must pass assignable
  // variables.
  out.Line("#define QVD_READ_PALETTE(p,i,r,g,b)   \\");
  out.Line("  {  \\");
  out.Line("  ((volatile QVD_VALUE*)(p))[0x15/sizeof(QVD_VALUE)] = (QVD_VALUE)(i); \\");
  out.Line("  r = ((volatile QVD_VALUE*)(p))[0x17/sizeof(QVD_VALUE)]; \\");
  out.Line("  g = ((volatile QVD_VALUE*)(p))[0x17/sizeof(QVD_VALUE)]; \\");
  out.Line("  b = ((volatile QVD_VALUE*)(p))[0x17/sizeof(QVD_VALUE)]; \\");
  out.Line("  }");
  out.Line("");
  // The macros above may use QVD_VALUE before this typedef, since they are expanded only where a
  // driver uses them. As an unsigned char it has size 1, so 0x15/sizeof(QVD_VALUE) stays 0x15.
  out.Line("typedef unsigned char QVD_INDEX;");
  out.Line("typedef unsigned char QVD_VALUE;");
  out.Line("typedef struct");
  out.Line("{");
  out.Line("    QVD_INDEX Index;");
  out.Line("    QVD_VALUE Value;");
  out.Line("} QVD_REGS;");
  out.Line("");
  // Being static, the table is private to each source file that includes the header.
  out.Line("static QVD_REGS aQVDRegs[] =");
  out.Line("{");
  // Every register, unused and reserved ones included; no delay markers.
  for (std::size_t index = 0; index < RegisterCount; ++index) {
    // The position in Regs is written as the register index, so the entries come out in rising
    // order.
    out.Printf("    { %s0x%02X },       // %s\n",
               ctx.FormatPadded(18, "0x%02X", static_cast<unsigned>(index)),
               unsigned{ctx.Record.Regs[index]}, GetRegisterName(static_cast<int>(index)));
  }
  out.Line("};");
  return out.Length();
}

}  // namespace qvd
