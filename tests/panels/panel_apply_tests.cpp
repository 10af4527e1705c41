/*
 * Checks the way between a ConfigContext and panel definitions in both directions. BuildPanelProbe
 * turns the settings into a PanelDef, MatchesPanel compares an entry with that probe and
 * FindMatchingPanel searches a list with it, while ApplyPanel writes an entry into the settings.
 * The tests start from StartDefault, and DefaultStn repeats its values as an entry, so the two
 * have to change together. The last test closes the circle by applying each shipped definition and
 * searching for it again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "model/config_context.h"
#include "panel_fixture.h"

namespace qvd {
namespace {

using namespace qvd::testing;

// The default configuration as a panel entry: 320 x 240 monochrome STN,
// 4-bit, 6 MHz, FPFRAME 1, mask FPSHIFT on, HNDP 32, VNDP 2.
PanelDef DefaultStn() {
  PanelDef d;
  d.Name = "Default";
  d.Kind = 1;
  d.Width = 320;
  d.Height = 240;
  d.El = 0;
  d.DataWidth = 4;
  d.Format = 0;
  d.Color = 0;
  d.PixelClockKHz = 6000;
  d.Column12 = d.Column13 = d.Column14 = d.Column15 = d.Column17 = d.Column20 = -2;
  d.FplineStart = 16;
  // The probe reads 0 for both polarities; the -2 of a field given as n agrees with that, whereas
  // 1 does not.
  d.FplinePolarity = -2;
  d.FpframeStart = 1;
  d.FpframePolarity = -2;
  d.MaskFpshift = 1;
  d.Hndp = 32;
  d.Vndp = 2;
  return d;
}

TEST(PanelProbe, HoldsTheConfigurationAndMinusTwoWhereItCannotTell) {
  ConfigContext ctx;
  StartDefault(ctx);
  const PanelDef p = BuildPanelProbe(ctx);
  EXPECT_EQ(p.Kind, 1);
  EXPECT_EQ(p.Width, 320);
  EXPECT_EQ(p.Height, 240);
  EXPECT_EQ(p.El, 0);
  EXPECT_EQ(p.DataWidth, 4);
  EXPECT_EQ(p.Format, 0);
  EXPECT_EQ(p.Color, 0);
  EXPECT_EQ(p.PixelClockKHz, 6000);
  EXPECT_EQ(p.FplineStart, 16);
  EXPECT_EQ(p.FplinePolarity, 0);
  EXPECT_EQ(p.FpframeStart, 1);
  EXPECT_EQ(p.FpframePolarity, 0);
  EXPECT_EQ(p.MaskFpshift, 1);
  EXPECT_EQ(p.Hndp, 32);
  EXPECT_EQ(p.Vndp, 2);
  // The -2 here takes part in the comparison: an entry with n in column 13 parses to 0 there,
  // differs from -2 and is not found.
  for (const std::int32_t unknown : {p.Tft2x, p.Column10, p.Column12, p.Column13, p.Column14,
                                     p.Column15, p.Column17, p.Column20})
    EXPECT_EQ(unknown, -2);
}

TEST(MatchesPanel, EqualFieldsAgreeingFieldsAndTheTftOnlyOnes) {
  ConfigContext stn;
  StartDefault(stn);
  ConfigContext tft;
  StartDefault(tft);
  tft.SetSetting(15, 1);  // TFT, 9-bit; FPLINE start 16, FPFRAME start 1
  // The starts 16 and 1 from DefaultStn already equal the TFT probe's, so kind and data width are
  // the only changes needed for a match.
  PanelDef tftEntry = DefaultStn();
  tftEntry.Kind = 2;
  tftEntry.DataWidth = 9;

  using Change = std::function<void(PanelDef&)>;
  // Each case changes at most one field of an entry that fits, so a mismatch is down to that
  // field. The kind decides which fields count: FplineStart 24 against the probe's 16 passes for
  // STN and fails for TFT. The clock is compared to the kHz, so 6001 does not fit 6000.
  const struct {
    const char* What;
    bool Tft;
    Change Edit;
    bool Matches;
  } cases[] = {
      {"as it is", false, [](PanelDef&) {}, true},
      {"width", false, [](PanelDef& d) { d.Width = 640; }, false},
      {"height", false, [](PanelDef& d) { d.Height = 200; }, false},
      {"kind", false, [](PanelDef& d) { d.Kind = 2; }, false},
      {"kind not given", false, [](PanelDef& d) { d.Kind = -4; }, false},
      {"data width", false, [](PanelDef& d) { d.DataWidth = 8; }, false},
      {"pixel clock", false, [](PanelDef& d) { d.PixelClockKHz = 6001; }, false},
      {"el", false, [](PanelDef& d) { d.El = 1; }, false},
      {"el n", false, [](PanelDef& d) { d.El = -2; }, true},
      {"format", false, [](PanelDef& d) { d.Format = 1; }, false},
      {"colour not given", false, [](PanelDef& d) { d.Color = -4; }, true},
      {"flag10", false, [](PanelDef& d) { d.Column10 = 1; }, true},
      {"value12", false, [](PanelDef& d) { d.Column12 = 7; }, true},
      {"value14", false, [](PanelDef& d) { d.Column14 = 7; }, true},
      {"value13 n reads 0", false, [](PanelDef& d) { d.Column13 = 0; }, false},
      {"value15", false, [](PanelDef& d) { d.Column15 = 5; }, false},
      {"fpline polarity", false, [](PanelDef& d) { d.FplinePolarity = 1; }, false},
      {"fpframe polarity", false, [](PanelDef& d) { d.FpframePolarity = 1; }, false},
      {"mask", false, [](PanelDef& d) { d.MaskFpshift = 0; }, false},
      {"hndp", false, [](PanelDef& d) { d.Hndp = 40; }, false},
      {"hndp n", false, [](PanelDef& d) { d.Hndp = -2; }, true},
      {"vndp", false, [](PanelDef& d) { d.Vndp = 3; }, false},
      {"STN: fpline start", false, [](PanelDef& d) { d.FplineStart = 24; }, true},
      {"STN: value17", false, [](PanelDef& d) { d.Column17 = 0; }, true},
      {"STN: fpframe start", false, [](PanelDef& d) { d.FpframeStart = 5; }, true},
      {"STN: tft2x", false, [](PanelDef& d) { d.Tft2x = 1; }, true},
      {"TFT as it is", true, [](PanelDef&) {}, true},
      {"TFT: fpline start", true, [](PanelDef& d) { d.FplineStart = 24; }, false},
      {"TFT: fpline start n", true, [](PanelDef& d) { d.FplineStart = -2; }, false},
      {"TFT: fpframe start", true, [](PanelDef& d) { d.FpframeStart = 2; }, false},
      {"TFT: value17", true, [](PanelDef& d) { d.Column17 = 0; }, false},
      {"TFT: value20", true, [](PanelDef& d) { d.Column20 = 0; }, false},
      {"TFT: tft2x", true, [](PanelDef& d) { d.Tft2x = 1; }, true},
  };
  for (const auto& c : cases) {
    PanelDef entry = c.Tft ? tftEntry : DefaultStn();
    c.Edit(entry);
    EXPECT_EQ(MatchesPanel(entry, BuildPanelProbe(c.Tft ? tft : stn)), c.Matches) << c.What;
  }
}

TEST(FindMatchingPanel, TheSelectedEntryFirstThenFromTheTopSkippingDisqualified) {
  // "**" is disqualified (no timing data) but otherwise fits the default.
  const std::string text =
      std::string("PANEL \"**\" STN 320 240 F 4 n n F n 0 -2 -2 -2 -2 16 -2 n 1 -2 n T 32 2\n") +
      "PANEL \"other\" STN 640 480 F 8 n n F n 6000 -2 -2 -2 -2 16 -2 n 1 -2 n T 32 2\n" +
      "PANEL \"a\"" + Good + "PANEL \"b\"" + Good;
  auto list = std::make_unique<PanelList>();
  RecordingPanelReporter reporter;
  // Debug mode keeps the disqualified entry in the list; without it the entry would be dropped and
  // the indices below would be one lower.
  ReadText(*list, text, true, reporter);
  ASSERT_EQ(list->Count(), 4u);
  ConfigContext ctx;
  StartDefault(ctx);
  // With -1 nothing is selected: entry 0 is passed over, entry 1 is 640 x 480, and entry 2 is the
  // first that fits.
  EXPECT_EQ(FindMatchingPanel(*list, ctx, -1), 2);
  EXPECT_EQ(FindMatchingPanel(*list, ctx, 3), 3);
  // A selected entry that does not fit, or an index past the end such as 99, leads to the ordinary
  // search from the top.
  EXPECT_EQ(FindMatchingPanel(*list, ctx, 1), 2);
  EXPECT_EQ(FindMatchingPanel(*list, ctx, 0), 2);
  EXPECT_EQ(FindMatchingPanel(*list, ctx, 99), 2);
  ctx.SetSetting(39, 40);
  EXPECT_EQ(FindMatchingPanel(*list, ctx, -1), -1);
  EXPECT_EQ(FindMatchingPanel(PanelList{}, ctx, -1), -1);
}

TEST(ApplyPanel, WritesThePanelAndNamesTheClockItNeeds) {
  // Entries give the clock in kHz and the setting holds Hz: 25175 against 25000000 asks for 25.175
  // MHz, while 25175000 agrees and leaves the message empty. The number fills six places, hence
  // the two blanks before 6.000.
  const struct {
    const char* Line;
    std::uint32_t ClkiHz;
    const char* Message;
  } cases[] = {
      {"PANEL \"t\" TFT 320 240 F 12 F n T n 25175 -2 -2 -2 -2 24 -2 L 2 -2 L F 64 10", 25000000,
       "Pixel clock should be set to 25.175 MHz.\n"},
      {"PANEL \"t\" TFT 320 240 F 12 F n T n 6000 -2 -2 -2 -2 24 -2 L 2 -2 L F 64 10", 25000000,
       "Pixel clock should be set to  6.000 MHz.\n"},
      {"PANEL \"t\" TFT 320 240 F 12 F n T n 25175 -2 -2 -2 -2 24 -2 L 2 -2 L F 64 10", 25175000,
       ""},
  };
  for (const auto& c : cases) {
    PanelDef entry;
    ASSERT_EQ(ParsePanelLine(c.Line, &entry), PanelLineResult::Ok);
    ConfigContext ctx;
    StartDefault(ctx);
    ctx.SetSetting(2, c.ClkiHz);
    // The old text shows that ApplyPanel empties the buffer when it has nothing to say.
    char message[128] = "old";
    ApplyPanel(ctx, entry, message, sizeof message);
    EXPECT_STREQ(message, c.Message);
    // These hold in all three cases, so the panel is written whether or not the clock fits. The
    // line's 24 arrives in setting 38, its 2 in 40, 64 in 39 and 10 in 42.
    const struct {
      SettingId Id;
      std::uint32_t Value;
    } settings[] = {{15, 1},  {34, 320}, {35, 240}, {12, 0}, {17, 1},  {21, 12}, {27, 0}, {18, 0},
                    {38, 24}, {19, 0},   {40, 2},   {20, 0}, {39, 64}, {42, 10}, {67, 40}};
    for (const auto& s : settings) EXPECT_EQ(ctx.GetSetting(s.Id), s.Value) << "setting " << s.Id;
  }
}

TEST(ApplyPanel, ColourFormat2NeedsTheRepeatedColourAndWidthWrites) {
  PanelDef entry;
  ASSERT_EQ(
      ParsePanelLine("PANEL \"f2\" STN 320 240 F 8 n 2 T n 6000 -2 -2 -2 -2 16 -2 n 1 -2 n T 48 2",
                     &entry),
      PanelLineResult::Ok);
  ConfigContext ctx;  // monochrome when the format is written
  StartDefault(ctx);
  char message[128];
  ApplyPanel(ctx, entry, message, sizeof message);
  EXPECT_EQ(ctx.GetRegister(1, -1) & 0x23u, 0x23u);  // colour, W = 3
  EXPECT_EQ(ctx.GetSetting(12), 1u);
  EXPECT_EQ(ctx.GetSetting(21), 8u);
  EXPECT_EQ(ctx.GetSetting(39), 48u);
  EXPECT_STREQ(message, "");

  // Format n gives format 1; a colour of n is written as it stands, which
  // the one-bit field holds as colour.
  ASSERT_EQ(
      ParsePanelLine("PANEL \"n\" STN 320 240 n 8 n n n n 6000 -2 -2 -2 -2 16 -2 n 1 -2 n n 48 2",
                     &entry),
      PanelLineResult::Ok);
  // The context still holds the format 2 panel, so setting 12 going from 1 back to 0 shows that n
  // is written and not skipped.
  ApplyPanel(ctx, entry, message, sizeof message);
  EXPECT_EQ(ctx.GetSetting(12), 0u);
  EXPECT_EQ(ctx.GetSetting(17), 1u);
  EXPECT_EQ(ctx.GetSetting(27), 0u);
  EXPECT_EQ(ctx.GetSetting(20), 0u);
}

TEST(ShippedPanels, EachLoadsAppliesCleanlyAndIsRecognisedAgain) {
  std::FILE* file = std::fopen(QVD_SHIPPED_PANELS, "r");
  ASSERT_NE(file, nullptr);
  auto list = std::make_unique<PanelList>();
  RecordingPanelReporter reporter;
  list->ReadPanelFile(file, false, reporter);
  std::fclose(file);
  EXPECT_TRUE(reporter.Messages.empty());
  EXPECT_EQ(list->FileVersion(), 2);
  ASSERT_EQ(list->Count(), 12u);  // every definition qualifies
  // Nothing is selected in the search further down, so getting i back also means that no earlier
  // entry fits the same settings. A new definition that matches like an earlier one fails here.
  for (std::size_t i = 0; i < list->Count(); ++i) {
    const PanelDef& entry = list->Entry(i);
    SCOPED_TRACE(entry.Name);
    EXPECT_LE(entry.Name.size(), PanelNameMax);
    ConfigContext ctx;
    StartDefault(ctx);
    // The clock has to be right before the panel is applied: ApplyPanel only names the clock it
    // needs, and with another one the search would not match.
    ctx.SetSetting(2, static_cast<std::uint32_t>(entry.PixelClockKHz) * 1000);
    char message[128];
    ApplyPanel(ctx, entry, message, sizeof message);
    EXPECT_STREQ(message, "");
    // An HR-TFT panel is applied as a TFT, so the probe (kind 2) never
    // recognises it afterwards.
    EXPECT_EQ(FindMatchingPanel(*list, ctx, -1),
              entry.Kind == PanelHrTft ? -1 : static_cast<int>(i));
    char errors[4096] = "";
    ctx.CheckErrors(errors, sizeof errors);
    EXPECT_STREQ(errors, "");
  }
}

}  // namespace
}  // namespace qvd
