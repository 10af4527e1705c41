// appcfg.h: the HalInfo initializer for the mini-HAL of an application.
#include "export/export_builders.h"
#include "export/banner.h"
#include "model/config_context.h"

namespace qvd {

// The output is a positional initializer, so the order of the calls below must match the member
// order of HAL_STRUCT. The values come straight from ctx.Record, not through GetSetting.
std::size_t BuildAppConfigHeader(ConfigContext& ctx, char* buffer, std::size_t capacity,
                                 unsigned build) {
  if (!buffer) return 0;
  TextOut out(buffer, capacity);
  static const char* const purpose[] = {
      "//  This file INSTANTIATES the HalInfo structure, and should",
      "//  only be included, one time, by the mini-HAL.",
  };
  WriteHeaderBanner(out, ctx, "HAL_STRUCT", true, purpose, 2, build);
  out.Line("");
  // The guard lets the including source define HAL_STRUCT_NAME beforehand to give the variable
  // another name.
  out.Line("#ifndef HAL_STRUCT_NAME");
  out.Line("#define HAL_STRUCT_NAME HalInfo");
  out.Line("#endif");
  out.Line("");
  out.Line("HAL_STRUCT HAL_STRUCT_NAME =");
  out.Line("{");
  // Always the program's own ID text, whatever the loaded image held.
  out.Printf("    %s\t\t\t// HAL ID string\n", ctx.FormatPadded(24, "\"%s\"", HalIdString));
  out.Printf("    %s\t\t\t// Endian detect (LE=0x%04X)\n",
             ctx.FormatPadded(24, "0x%04X", unsigned{EndianLittle}), unsigned{EndianLittle});
  // Written as an expression, so the application's compiler works the size out from its own
  // structure.
  out.Printf("    %s\t\t\t// Sizeof this structure\n",
             ctx.FormatPadded(24, "%s", "sizeof(HAL_STRUCT)"));
  out.Line("");
  // Eight registers go on a row: it ends after index 7, 15 and so on.
  for (std::size_t index = 0; index < RegisterCount; ++index) {
    out.Printf("    0x%02X,", unsigned{ctx.Record.Regs[index]});
    if (index % 8 == 7) out.Line("");
  }
  // Ends a last row of fewer than eight; with a multiple of eight it leaves a blank line instead.
  out.Line("");
  // The register address is not part of the initializer.
  out.Printf("    %s\t// CLKI frequency (in kHz)\n",
             ctx.FormatPadded(38, "%u", unsigned{ctx.Record.ClkiKhz}));
  out.Printf("    %s\t// Physical memory address\n",
             ctx.FormatPadded(38, "0x%08X", unsigned{ctx.Record.DisplayBufferAddress}));
  out.Printf("    %s\t// Desired frame rate (in Hz)\n",
             ctx.FormatPadded(38, "%u", unsigned{ctx.Record.FrameRate}));
  out.Line("};");
  return out.Length();
}

}  // namespace qvd
