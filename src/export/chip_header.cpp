// chip.h: one enumerator per register, named after its symbol.
#include <cstring>

#include "export/export_builders.h"
#include "export/banner.h"
#include "model/config_context.h"
#include "model/register_table.h"

namespace qvd {

// Enumerators follow the order of RegisterTable, each with an explicit value, so reordering the
// table moves lines but changes no value.
std::size_t BuildChipHeader(ConfigContext& ctx, char* buffer, std::size_t capacity,
                            unsigned build) {
  if (!buffer) return 0;
  TextOut out(buffer, capacity);
  static const char* const purpose[] = {
      "//  This file establishes name/value pairs for all the registers,",
      "//  which can be used by software, such as display drivers.",
  };
  WriteHeaderBanner(out, ctx, "Chip Header", false, purpose, 2, build);
  out.Line("");
  out.Line("enum eReg");
  out.Line("{");
  for (const RegisterDesc& row : RegisterTable) {
    // The symbol without its "REG_" prefix, in mixed case.
    const char* underscore = std::strchr(row.Symbol, '_');
    // The cut is at the first underscore: REG_A_B is passed on as A_B, and a symbol without one is
    // passed whole.
    const char* name = ctx.ToMixedCase(underscore ? underscore + 1 : row.Symbol);
    // 32 columns is a minimum: a longer name is not cut, it pushes its value to the right.
    out.Printf("    %-32s= 0x%04X,   // %s\n", name, static_cast<unsigned>(row.Index),
               row.Description);
  }
  out.Line("} eReg;");
  return out.Length();
}

}  // namespace qvd
