// The predefined-panel rules the Panel page and the command line share:
// the probe, the match search and applying a chosen panel.
#include <cstdio>

#include "model/config_context.h"
#include "model/setting_ids.h"
#include "panels/panel_list.h"

namespace qvd {

namespace {
// Translates between configuration settings and panel definitions in both directions.
// BuildPanelProbe turns the current settings into a PanelDef, FindMatchingPanel compares that
// probe with the list entries, and ApplyPanel writes a chosen entry back setting by setting.
// Settings are unsigned while panel fields are signed, with negative markers for values that are
// not given or not applicable.
std::int32_t Signed(std::uint32_t value) { return static_cast<std::int32_t>(value); }
// Keeps the -2 and -4 markers out of the configuration: a polarity the file left out is written as
// 0, not as 4294967292.
std::uint32_t OrZero(std::int32_t value) {
  return value < 0 ? 0 : static_cast<std::uint32_t>(value);
}
}  // namespace

PanelDef BuildPanelProbe(ConfigContext& ctx) {
  PanelDef probe;
  // Kinds count from 1 and the setting from 0, so a setting of 0 gives PanelStn and 1 gives
  // PanelTft. ApplyPanel subtracts the 1 again.
  probe.Kind = Signed(ctx.GetSetting(setting::TftStn)) + 1;
  probe.Width = Signed(ctx.GetSetting(setting::PanelWidth));
  probe.Height = Signed(ctx.GetSetting(setting::PanelHeight));
  probe.El = ctx.GetSetting(setting::FrameRepeat) != 0 ? 1 : 0;
  probe.DataWidth = Signed(ctx.GetSetting(setting::DataWidthBits));
  // MatchesPanel lets a negative value agree with anything in this field and in columns 10, 12 and
  // 14, so these do not rule an entry out.
  probe.Tft2x = PanelNotApplicable;
  probe.Format = ctx.GetSetting(setting::PanelDataFormat) != 0 ? 1 : 0;
  probe.Color = ctx.GetSetting(setting::ColorMono) != 0 ? 1 : 0;
  probe.Column10 = PanelNotApplicable;
  // The division drops the remainder: 25175999 gives 25175, so clocks that differ only below that
  // step count as equal.
  probe.PixelClockKHz = Signed(ctx.GetSetting(setting::PixelClock) / 1000);
  probe.Column12 = PanelNotApplicable;
  probe.Column13 = PanelNotApplicable;
  probe.Column14 = PanelNotApplicable;
  probe.Column15 = PanelNotApplicable;
  probe.FplineStart = Signed(ctx.GetSetting(setting::FplineStart));
  probe.Column17 = PanelNotApplicable;
  probe.FplinePolarity = Signed(ctx.GetSetting(setting::FplinePolarity));
  probe.FpframeStart = Signed(ctx.GetSetting(setting::FpframeStart));
  probe.Column20 = PanelNotApplicable;
  probe.FpframePolarity = Signed(ctx.GetSetting(setting::FpframePolarity));
  probe.MaskFpshift = Signed(ctx.GetSetting(setting::MaskFpshift));
  probe.Hndp = Signed(ctx.GetSetting(setting::HorzNonDisplayPeriod));
  probe.Vndp = Signed(ctx.GetSetting(setting::VertNonDisplayPeriod));
  return probe;
}

int FindMatchingPanel(const PanelList& list, ConfigContext& ctx, int selected) {
  const int count = static_cast<int>(list.Count());
  if (count == 0) return -1;
  const PanelDef probe = BuildPanelProbe(ctx);
  const auto fits = [&](int index) {
    const PanelDef& entry = list.Entry(static_cast<std::size_t>(index));
    return !entry.Disqualified && MatchesPanel(entry, probe);
  };
  // The current selection is tried first so that it survives when several entries fit: with 2 and
  // 5 both matching and 5 selected, the answer is 5. A selection past the end goes straight to the
  // scan.
  const int first = selected < 0 ? 0 : selected;
  if (first < count && fits(first)) return first;
  for (int index = 0; index < count; ++index)
    if (fits(index)) return index;
  return -1;
}

void ApplyPanel(ConfigContext& ctx, const PanelDef& entry, char* message, std::size_t room) {
  // This order matters: the format and width rules read the panel type and
  // colour, so colour and width are written twice.
  ctx.SetSetting(setting::TftStn, static_cast<std::uint32_t>(entry.Kind - 1));
  ctx.SetSetting(setting::PanelHeight, static_cast<std::uint32_t>(entry.Height));
  ctx.SetSetting(setting::PanelWidth, static_cast<std::uint32_t>(entry.Width));
  ctx.SetSetting(setting::PanelDataFormat, OrZero(entry.Format));
  ctx.SetSetting(setting::ColorMono, static_cast<std::uint32_t>(entry.Color));
  ctx.SetSetting(setting::DataWidthBits, static_cast<std::uint32_t>(entry.DataWidth));
  ctx.SetSetting(setting::FrameRepeat, OrZero(entry.El));
  ctx.SetSetting(setting::ColorMono, static_cast<std::uint32_t>(entry.Color));
  ctx.SetSetting(setting::DataWidthBits, static_cast<std::uint32_t>(entry.DataWidth));
  ctx.SetSetting(setting::FplinePolarity, OrZero(entry.FplinePolarity));
  ctx.SetSetting(setting::FplineStart, static_cast<std::uint32_t>(entry.FplineStart));
  ctx.SetSetting(setting::FpframePolarity, OrZero(entry.FpframePolarity));
  ctx.SetSetting(setting::FpframeStart, static_cast<std::uint32_t>(entry.FpframeStart));
  ctx.SetSetting(setting::MaskFpshift, OrZero(entry.MaskFpshift));
  ctx.SetSetting(setting::HorzNonDisplayPeriod, static_cast<std::uint32_t>(entry.Hndp));
  ctx.SetSetting(setting::VertNonDisplayPeriod, static_cast<std::uint32_t>(entry.Vndp));

  if (message && room > 0) {
    message[0] = '\0';
    const std::int32_t khz = entry.PixelClockKHz;
    // A different clock is only reported; the setting itself is left alone. 25175 prints as
    // 25.175, and 6005 as 6.005 after a padding blank, where %03d keeps the zeros of the fraction.
    if (khz != Signed(ctx.GetSetting(setting::PixelClock) / 1000)) {
      char clock[32];
      std::snprintf(clock, sizeof clock, "%2d.%03d", khz / 1000, khz % 1000);
      std::snprintf(message, room, "Pixel clock should be set to %s MHz.\n", clock);
    }
  }
  // Comes last so that it works from the panel's final settings.
  ctx.UpdateLineByteCount();
}

}  // namespace qvd
