/*
 * Tests how ConfigContext reads, writes and describes its settings, numbered 1 to 67, many of them
 * views of bit fields in Record.Regs. SetSetting and GetSetting convert between the stored field
 * and its unit, and the texts, labels, register breakdowns and help describe the same settings.
 * Help for a control needs SetSettingControls to have bound its number to a setting first. Each
 * test builds its own context, so writes in one do not reach another.
 */
#include <gtest/gtest.h>

#include <string>

#include "model_fixture.h"

namespace qvd {
namespace {

using testing::Rule;

// 0 and 68 lie just outside the valid ids. Such ids must give zero, false or empty text, and
// change neither the record nor the caller's name pointer.
TEST(SettingAccess, UnknownIdsAreNeutral) {
  ConfigContext ctx;
  const HAL_STRUCT before = ctx.Record;
  for (SettingId id : {0, 68, -1, 1000}) {
    EXPECT_EQ(0u, ctx.GetSetting(id));
    EXPECT_FALSE(ctx.SetSetting(id, 5));
    EXPECT_EQ(0u, ctx.GetSettingMin(id));
    EXPECT_EQ(0u, ctx.GetSettingMax(id));
    EXPECT_STREQ("", ctx.GetSettingText(id));
    EXPECT_STREQ("", ctx.GetSettingLabel(id, LABEL_NAME | LABEL_REGISTER | LABEL_ATTRIBUTES));
    const char* name = "untouched";
    EXPECT_FALSE(ctx.GetValueName(id, 0, &name));
    EXPECT_STREQ("untouched", name);
  }
  EXPECT_EQ(0, std::memcmp(&before, &ctx.Record, sizeof before));
}

// The result tells whether the request differed from the old value, not whether the record
// changed. Asking setting 39 for 37 returns true, but (37 - 32) / 8 rounds down to field 0, which
// reads back as 32.
TEST(SettingAccess, SetSettingComparesTheRequestWithTheOldValue) {
  ConfigContext ctx;
  EXPECT_FALSE(ctx.SetSetting(20, 1));   // Mask FPSHIFT is already on
  EXPECT_TRUE(ctx.SetSetting(36, 300));  // clamped to the field
  EXPECT_EQ(0xFF, ctx.Record.Regs[0x05]);
  EXPECT_TRUE(ctx.SetSetting(13, 5));  // read-only fields are written all the same
  EXPECT_EQ(0x14, ctx.Record.Regs[0x00]);
  EXPECT_TRUE(ctx.SetSetting(39, 37));  // stores whole steps only: still 32
  EXPECT_EQ(32u, ctx.GetSetting(39));
  ctx.Record.Regs[0x03] = 0xF7;  // other bits of the byte are kept
  ctx.SetSetting(33, 1);
  // Setting 33 owns bits 1:0: 0xF7 with those cleared is 0xF4, and storing 1 gives 0xF5.
  EXPECT_EQ(0xF5, ctx.Record.Regs[0x03]);
}

TEST(SettingAccess, Bounds) {
  ConfigContext ctx;
  struct Case {
    SettingId Id;
    std::uint32_t Min, Max;
  };
  // Upper bounds follow the largest field value: setting 34 ends at (127 + 1) * 8 = 1024 and
  // setting 39 at 31 * 8 + 32 = 280. A lower bound can be tighter than the field: 34 starts at 32
  // although field 0 means 8 pixels. Settings 2 and 6 report 0 for both while holding 6000000 and
  // 500, so 0 is not a real limit there.
  const Case cases[] = {
      {23, 1, 4},     {43, 0, 63},    {6, 0, 0},     {1, 0, 6},   {34, 32, 1024},
      {35, 1, 1024},  {38, 16, 264},  {39, 32, 280}, {40, 1, 63}, {42, 0, 63},
      {44, 0, 65535}, {47, 1, 65536}, {51, 1, 1024}, {2, 0, 0},   {67, 0, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Min, ctx.GetSettingMin(c.Id)) << c.Id;
    EXPECT_EQ(c.Max, ctx.GetSettingMax(c.Id)) << c.Id;
  }
}

TEST(SettingAccess, ValueTexts) {
  ConfigContext ctx;
  ctx.Record.Regs[0x18] = 0x1F;
  const std::pair<SettingId, const char*> cases[] = {
      {1, "62811"}, {4, "000D0000"}, {3, "00000046"}, {15, "STN"},    {25, "0"},
      {60, "1F"},   {61, "00"},      {34, "320"},     {2, "6000000"}, {22, "4-Bit"},
  };
  for (const auto& [id, text] : cases) EXPECT_STREQ(text, ctx.GetSettingText(id)) << id;
  EXPECT_EQ(ControllerNumber, ctx.GetSettingText(1));  // a constant, not a scratch buffer
  ctx.Record.Regs[0x03] = 0x05;  // Software Power Save 1 has no name of its own
  EXPECT_STREQ("<RESERVED>", ctx.GetSettingText(33));
  // 8 is above this setting's maximum of 4 and is stored all the same, so GetSettingMax does not
  // bound what SetSetting accepts here.
  ctx.SetSetting(23, 8);  // not a named row: shown as a number even where it has no name
  EXPECT_STREQ("8", ctx.GetSettingText(23));
}

// The text of every setting for the default record, row by row: each row's
// flags, field and callbacks decide its form (name, hexadecimal or decimal).
TEST(SettingAccess, EveryValueTextOfTheDefaultRecord) {
  ConfigContext ctx;
  // Entries are in id order from 1. A list that is too short leaves null pointers at the end,
  // which fail the comparison.
  const char* const texts[SettingCount] = {
      "62811",     "6000000",    "00000046",   "000D0000",
      "0",         "500",        "0",          "9600",
      "6000000",   "6000000",    "40960",      "Format 1",
      "0",         "0",          "STN",        "Single",
      "Mono",      "Active Low", "Active Low", "Enabled",
      "4",         "4-Bit",      "1",          "Makes MCLK=PCLK",
      "0",         "Disabled",   "Disabled",   "FPDAT11 becomes GPIO4",
      "Disabled",  "Disabled",   "Disabled",   "GPIO0 used as Power Save",
      "No Effect", "320",        "240",        "239",
      "0",         "16",         "32",         "1",
      "Disabled",  "2",          "0",          "0",
      "0",         "0",          "1",          "0",
      "0",         "0",          "1024",       "255",
      "3",         "0",          "0",          "0",
      "0",         "0",          "0",          "00",
      "00",        "0",          "Disabled",   "Disabled",
      "0",         "0",          "0"};
  for (SettingId id = 1; id <= SettingCount; ++id)
    EXPECT_STREQ(texts[id - 1], ctx.GetSettingText(id)) << "setting " << id;
}

// A caller can count up until false. Past the last name the pointer becomes null, but a setting
// without names leaves it as it was, so test the return value and not the pointer.
TEST(SettingAccess, ValueNamesListUntilNone) {
  ConfigContext ctx;
  const char* name = nullptr;
  EXPECT_TRUE(ctx.GetValueName(2, 6, &name));
  EXPECT_STREQ("25.175", name);
  EXPECT_TRUE(ctx.GetValueName(2, 10, &name));
  EXPECT_STREQ("50.000", name);
  EXPECT_FALSE(ctx.GetValueName(2, 11, &name));
  EXPECT_EQ(nullptr, name);
  name = "untouched";
  EXPECT_FALSE(ctx.GetValueName(25, 0, &name));  // named row without names
  EXPECT_STREQ("untouched", name);
}

TEST(SettingAccess, Labels) {
  ConfigContext ctx;
  struct Case {
    SettingId Id;
    // Bit mask of LABEL_ flags. LABEL_SHORT adds no part of its own; it shortens the others, such
    // as READONLY to RSVD-style tags like RO.
    unsigned Parts;
    const char* Text;
  };
  // The register part gets round brackets after a name and stands bare without one. A setting with
  // no attribute adds no empty square brackets.
  const Case cases[] = {
      {13, LABEL_NAME | LABEL_REGISTER | LABEL_ATTRIBUTES,
       "Product Code (REG[00h] Bits 7:2) [READONLY]"},
      {65, LABEL_NAME | LABEL_ATTRIBUTES | LABEL_SHORT, "Portrait MCLK [RSVD]"},
      {65, LABEL_NAME | LABEL_REGISTER | LABEL_ATTRIBUTES | LABEL_SHORT,
       "Portrait MCLK (REG[1Bh-b2]) [RSVD]"},
      {34, LABEL_REGISTER | LABEL_SHORT, "REG[04h-b6:0]"},
      {15, LABEL_NAME | LABEL_SHORT, "TFT/STN"},
      {15, LABEL_REGISTER, "REG[01h] Bit 7"},
      {14, LABEL_NAME | LABEL_ATTRIBUTES | LABEL_SHORT, "Rev Code [RO]"},
      {14, 0, ""},
      {39, LABEL_NAME, "Horizontal Non-Display Period"},
      {39, LABEL_ATTRIBUTES, ""},
      {67, LABEL_NAME | LABEL_REGISTER, "Line Byte Count (REG[1Ch] Bits 7:0)"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.Text, ctx.GetSettingLabel(c.Id, c.Parts)) << c.Id;
}

// Fields run from the highest bit to the lowest, each line ending in a space. The reserved bit 2
// of register 1Bh is left out, and an unused register (14) or a bad index gives empty text. Values
// are shown in their unit: 27h in register 4 reads 320 pixels.
TEST(SettingAccess, RegisterBreakdowns) {
  ConfigContext ctx;
  ctx.Record.Regs[0x18] = 0x0A;
  const std::pair<int, std::string> cases[] = {
      {1,
       "Register 0001h breakdown:"
       "\n  [Bit7]  TFT/STN = STN "
       "\n  [Bit6]  Dual/Single = Single "
       "\n  [Bit5]  Color/Mono = Mono "
       "\n  [Bit4]  FPLINE Pol = Active Low "
       "\n  [Bit3]  FPFRAME Pol = Active Low "
       "\n  [Bit2]  Mask FPSHIFT = Enabled "
       "\n  [Bits1:0]  Data Width Bits = 4-Bit "},
      {27,
       "Register 001Bh breakdown:"
       "\n  [Bit7]  PivotScan Enable = Disabled "
       "\n  [Bit6]  PivotScan Select = Disabled "
       "\n  [Bits1:0]  PivotScan PCLK = 0 "},
      {0,
       "Register 0000h breakdown:"
       "\n  [Bits7:2]  Product Code [RO] = 0 "
       "\n  [Bits1:0]  Rev Code [RO] = 0 "},
      {2,
       "Register 0002h breakdown:"
       "\n  [Bits7:6]  Bits-Per-Pixel = 1 BPP "
       "\n  [Bit5]  High Perf = Makes MCLK=PCLK "
       "\n  [Bit4]  Input Clock Div = 0 "
       "\n  [Bit3]  Disp Blank = Disabled "
       "\n  [Bit2]  Frame Repeat = Disabled "
       "\n  [Bit1]  HW Invert = FPDAT11 becomes GPIO4 "
       "\n  [Bit0]  SW Invert = Disabled "},
      {4, "Register 0004h breakdown:\n  [Bits6:0]  Horz Size = 320 pixels "},
      {0x18, "Register 0018h breakdown:\n  [Bits4:0]  GPIO Config = 0Ah "},
      {14, ""},
      {32, ""},
      {-1, ""},
  };
  for (const auto& [index, text] : cases) EXPECT_EQ(text, ctx.GetRegisterBreakdown(index)) << index;
}

TEST(SettingAccess, HelpTextsOfBoundControls) {
  ConfigContext ctx;
  testing::BindPageControls(ctx);
  // Settings 8 and 13 are not in the shared binding table, so they are bound here. They have no
  // description, so their help is the value line alone, without the rule.
  ctx.SetSettingControls(8, 9001, 0);
  ctx.SetSettingControls(13, 9002, 0);
  // Control 0 must find nothing although many bindings store 0 as their last control. 1526 lies
  // inside 1525 to 1527 and gets the help of setting 40.
  const std::pair<std::uint32_t, std::string> cases[] = {
      {1401,
       "Selects the frequency of CLKI. The \"Auto\" setting selects the frequency automatically "
       "based on the panel timings.\n" +
           Rule + "\nCLKI Timing (MHz) is not a register value."},
      {1503,
       "Selects color passive LCD panel format 2. See the Hardware Functional Specification for "
       "format 1 / format 2 descriptions.\n" +
           Rule + "\nPanel Data Format Select is a derived value."},
      {1514, "Determines the horizontal resolution of the panel.\n" + Rule +
                 "\nHorizontal Panel Size (pixels) = ( REG[04h-b6:0] + 1 ) * 8"},
      {1515, "Determines the vertical resolution of the panel.\n" + Rule +
                 "\nVertical Panel Size (lines) = ( REG[06h-b1:0]<<8 + REG[05h-b7:0] ) + 1"},
      {1502, "Selects the type of panel between passive LCD, active matrix TFT or Q-MIM.\n" + Rule +
                 "\nTFT/STN = REG[01h-b7] \n   where { 0=STN | 1=TFT/Q-MIM }"},
      {1526, "Used in TFT/Q-MIM mode to specify the position of the FPFRAME pulse.\n" + Rule +
                 "\nFPFRAME Start Position (lines) = REG[09h-b5:0]"},
      {9001, "Required VRAM is not a register value."},
      {9002, "Product Code [READONLY] = REG[00h-b7:2]"},
      {0, ""},
      {1530, ""},
  };
  for (const auto& [control, text] : cases) EXPECT_EQ(text, ctx.GetSettingHelp(control)) << control;
}

TEST(SettingAccess, ControlBindings) {
  ConfigContext ctx;
  testing::BindPageControls(ctx);
  // 1517 is neither end of 1516 to 1518, so the lookup must cover whole ranges. 1530 is bound to
  // nothing and gives 0, which is no valid id.
  const std::pair<std::uint32_t, SettingId> cases[] = {
      {1517, 39}, {1516, 39}, {1518, 39}, {1519, 42}, {1530, 0}, {1207, 3}, {1304, 23}, {3007, 25},
  };
  for (const auto& [control, id] : cases) EXPECT_EQ(id, ctx.GetControlSetting(control)) << control;
  // Starting at 7 shows that the zeros for an unbound setting are really written.
  std::uint32_t first = 7, last = 7;
  ctx.GetSettingControls(39, &first, &last);
  EXPECT_EQ(1516u, first);
  EXPECT_EQ(1518u, last);
  ctx.GetSettingControls(1, &first, &last);
  EXPECT_EQ(0u, first);
  EXPECT_EQ(0u, last);
  EXPECT_FALSE(ctx.SetSettingControls(0, 1, 2));
  EXPECT_FALSE(ctx.SetSettingControls(68, 1, 2));
}

TEST(SettingAccess, RawRegisters) {
  ConfigContext ctx;
  EXPECT_EQ(0xEFu, ctx.GetRegister(5, -1));
  EXPECT_EQ(0xEFu, ctx.GetRegister(0, 5));  // position wins when it is 0 or more
  EXPECT_EQ(0u, ctx.GetRegister(40, -1));
  EXPECT_EQ(0u, ctx.GetRegister(-1, -1));
  // The value comes back whole while the register keeps its low byte: 0x1AB & 0xFF = 0xAB.
  EXPECT_EQ(0x1ABu, ctx.SetRegister(3, 0x1AB, -1));
  EXPECT_EQ(0xAB, ctx.Record.Regs[3]);
  const HAL_STRUCT before = ctx.Record;
  // A bad index still returns the value passed in, so the result does not prove that anything was
  // stored.
  EXPECT_EQ(7u, ctx.SetRegister(40, 7, -1));
  EXPECT_EQ(0, std::memcmp(&before, &ctx.Record, sizeof before));

  struct Case {
    int Position, Number;
    bool Result;
  };
  // Position 32, one past the last register, returns false and gives 32. The other outside
  // positions tried, -1 and 33, fall back to the last register, 31, and return true.
  const Case cases[] = {
      {31, 31, true}, {32, 32, false}, {-1, 31, true}, {0, 0, true}, {33, 31, true}};
  for (const Case& c : cases) {
    int number = -5;
    EXPECT_EQ(c.Result, ctx.GetRegisterNumber(c.Position, &number)) << c.Position;
    EXPECT_EQ(c.Number, number) << c.Position;
  }
}

}  // namespace
}  // namespace qvd
