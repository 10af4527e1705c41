/*
 * Checks which error and warning lines ConfigContext reports for a given register state. The
 * table-driven tests start each case from a fresh context, overwrite some register bytes and
 * compare the whole text that the Errors and Warnings helpers collect, so a missing, extra or
 * reordered line fails. The last test calls CheckErrors and CheckWarnings directly to pin what
 * happens with a null or short buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_fixture.h"

namespace qvd {
namespace {

using testing::Errors;
using testing::Warnings;

// Register bytes written over the default record.
struct Poke {
  int Index;
  // Replaces the whole byte: 0x80 for register 1 also clears bit 2, which the default 0x04 has
  // set.
  std::uint8_t Value;
};

struct Case {
  const char* What;
  std::vector<Poke> Pokes;
  std::string Errors;
  std::string Warnings;
};

// Writes straight to the bytes, past the clamping and scaling of SetSetting, so a case can also
// set bits that no setting owns. The index is not checked and must be 0 to 0x1F.
void Apply(ConfigContext& ctx, const std::vector<Poke>& pokes) {
  for (const Poke& p : pokes) ctx.Record.Regs[p.Index] = p.Value;
}

// Expected for passive dual panels whose width field is 0 (4-bit). The same field on a TFT panel,
// 0xC0, gives no such line.
const char WidthError[] =
    "ERROR: Data Width setting is invalid (please refer to the Hardware Specification).\n";

// 320 x 240 at 8 bits per pixel needs 76800 bytes.
const char DeepMemory[] = "Warning: Total Avail Vid Mem is 40 KB, but 75 KB is required.\n";

// Limits apply to scaled values, not raw fields. FPLINE start is field * 8 + 16 and the period is
// field * 8 + 32, so start field 2 gives 32 against a period of 32 and passes, while 3 gives 40
// and fails. Likewise width field 2 means (2 + 1) * 8 = 24 pixels, below 32.
TEST(Checks, Errors) {
  // clang-format off
  const Case cases[] = {
      {"default record", {}, "", ""},
      {"mono dual 4-bit", {{0x01, 0x40}}, WidthError, ""},
      {"colour dual 4-bit", {{0x01, 0x60}}, WidthError, ""},
      {"mono single field 2 reads as 4-bit", {{0x01, 0x02}}, "", ""},
      {"colour single format 2 is valid", {{0x01, 0x23}}, "", ""},
      {"8 bpp mono", {{0x02, 0xE0}}, "ERROR: 8 bits-per-pixel is invalid when in monochrome mode.\n", DeepMemory},
      {"8 bpp colour", {{0x01, 0x21}, {0x02, 0xE0}}, "", DeepMemory},
      {"software power save 2", {{0x03, 0x06}}, "ERROR: SW Power Save is set to a RESERVED value of 2.\n", ""},
      {"software power save 1", {{0x03, 0x05}}, "ERROR: SW Power Save is set to a RESERVED value of 1.\n", ""},
      {"software power save 0", {{0x03, 0x04}}, "", ""},
      {"24 pixels wide", {{0x04, 0x02}}, "ERROR: Horz Size is less than the minimum allowed of 32.\n", ""},
      {"TFT defaults", {{0x01, 0x80}}, "", ""},
      {"TFT 4-bit dual is not a passive width error", {{0x01, 0xC0}}, "", ""},
      {"TFT FPLINE start equals the period", {{0x01, 0x80}, {0x07, 0x02}, {0x08, 0x00}}, "", ""},
      {"TFT FPLINE start 8 pixels more",
       {{0x01, 0x80}, {0x07, 0x03}, {0x08, 0x00}},
       "ERROR: FPLINE Start is greater than Horz Non-Disp Period.\n", ""},
      {"TFT FPFRAME start 0, period 0",
       {{0x01, 0x80}, {0x09, 0x00}, {0x0A, 0x00}},
       "ERROR: FPFRAME Start is less than 1.\n", ""},
      {"TFT FPFRAME start 3, period 2",
       {{0x01, 0x80}, {0x09, 0x03}, {0x0A, 0x02}},
       "ERROR: FPFRAME Start is greater than Vert Non-Disp Period.\n", ""},
      {"passive panel ignores the TFT timings", {{0x07, 0x1F}, {0x09, 0x00}}, "", ""},
      {"all errors in their order",
       {{0x01, 0xC0}, {0x02, 0xE0}, {0x03, 0x06}, {0x04, 0x00}, {0x07, 0x1F}, {0x09, 0x3F}},
       "ERROR: 8 bits-per-pixel is invalid when in monochrome mode.\n"
       "ERROR: SW Power Save is set to a RESERVED value of 2.\n"
       "ERROR: Horz Size is less than the minimum allowed of 32.\n"
       "ERROR: FPLINE Start is greater than Horz Non-Disp Period.\n"
       "ERROR: FPFRAME Start is greater than Vert Non-Disp Period.\n",
       ""},
      // clang-format on
  };
  for (const Case& c : cases) {
    ConfigContext ctx;
    Apply(ctx, c.Pokes);
    EXPECT_EQ(c.Errors, Errors(ctx)) << c.What;
    EXPECT_EQ(c.Warnings, Warnings(ctx)) << c.What;
  }
}

// REG[02h] bits 7:6 set the depth: 0x20 is 1 bit per pixel, 640 * 480 / 8 = 38400 bytes, and 0x60
// is 2 bits, 76800. The limit is 40960 bytes, so 38400 + 3000 = 41400 exceeds it because of the
// start, and 76800 + 4096 = 80896 is reported as 79 KB.
TEST(Checks, MemoryWarnings) {
  // 640 x 480: REG[04h] = 79, vertical 479 = 1DFh.
  const std::vector<Poke> vga = {{0x04, 0x4F}, {0x05, 0xDF}, {0x06, 0x01}};
  struct MemoryCase {
    const char* What;
    std::uint8_t Mode1;  // REG[02h]
    std::uint32_t Start;
    std::string Warnings;
  };
  const MemoryCase cases[] = {
      {"38400 bytes fit", 0x20, 0, ""},
      {"38400 bytes plus a start of 3000 exceed", 0x20, 3000,
       "Warning: The Scrn 1 Start will cause the displayed image to exceed 40 KB.\n"},
      {"76800 bytes do not fit", 0x60, 0,
       "Warning: Total Avail Vid Mem is 40 KB, but 75 KB is required.\n"},
      {"the start is added to what is required", 0x60, 4096,
       "Warning: Total Avail Vid Mem is 40 KB, but 79 KB is required.\n"},
  };
  for (const MemoryCase& c : cases) {
    ConfigContext ctx;
    Apply(ctx, vga);
    ctx.Record.Regs[0x02] = c.Mode1;
    ctx.SetSetting(44, c.Start);
    EXPECT_EQ(c.Warnings, Warnings(ctx)) << c.What;
    EXPECT_EQ("", Errors(ctx)) << c.What;
  }
}

// Bit numbers are listed from low to high, with neighbours joined as high:low. 0xB5 has bits 0, 2,
// 4, 5 and 7 set, which reads 0, 2, 5:4, 7. Registers are reported by index, whatever the order of
// the pokes.
TEST(Checks, ReservedBitWarnings) {
  // clang-format off
  const Case cases[] = {
      {"two single bits", {{0x1B, 0x24}}, "", "Warning: REG[1Bh] bits 2, 5 set, but should be RESERVED.\n"},
      {"a whole unused register", {{0x0E, 0xFF}}, "", "Warning: REG[0Eh] bits 7:0 set, but should be RESERVED.\n"},
      {"the reserved setting's bit", {{0x1B, 0x04}}, "", "Warning: REG[1Bh] bit 2 set, but should be RESERVED.\n"},
      {"bits no setting describes", {{0x03, 0x77}}, "", "Warning: REG[03h] bits 6:4 set, but should be RESERVED.\n"},
      {"mixed runs", {{0x1F, 0xB5}}, "", "Warning: REG[1Fh] bits 0, 2, 5:4, 7 set, but should be RESERVED.\n"},
      {"registers in order",
       {{0x1D, 0x01}, {0x0A, 0x42}, {0x11, 0x80}},
       "",
       "Warning: REG[0Ah] bit 6 set, but should be RESERVED.\n"
       "Warning: REG[11h] bit 7 set, but should be RESERVED.\n"
       "Warning: REG[1Dh] bit 0 set, but should be RESERVED.\n"},
      {"owned bits are quiet", {{0x1B, 0xC3}, {0x18, 0x1F}, {0x0B, 0x3F}}, "", ""},
      // clang-format on
  };
  for (const Case& c : cases) {
    ConfigContext ctx;
    Apply(ctx, c.Pokes);
    EXPECT_EQ(c.Warnings, Warnings(ctx)) << c.What;
  }
}

TEST(Checks, BufferLimits) {
  ConfigContext ctx;
  ctx.Record.Regs[0x03] = 0x06;
  // A null buffer yields 0 even though the byte above leaves an error to report.
  EXPECT_EQ(0u, ctx.CheckErrors(nullptr, 100));
  EXPECT_EQ(0u, ctx.CheckWarnings(nullptr, 100));
  char small[16];
  // With the buffer full of x, a terminator found later must have been written by the call.
  std::memset(small, 'x', sizeof small);
  const std::size_t written = ctx.CheckErrors(small, sizeof small);
  // The text is cut to size - 1 characters, and the result counts what was stored without the
  // terminator.
  EXPECT_EQ(15u, written);
  EXPECT_STREQ("ERROR: SW Power", small);
  char full[4096];
  EXPECT_EQ(std::strlen("ERROR: SW Power Save is set to a RESERVED value of 2.\n"),
            ctx.CheckErrors(full, sizeof full));
}

}  // namespace
}  // namespace qvd
