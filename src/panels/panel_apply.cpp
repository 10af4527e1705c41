// The predefined-panel rules the Panel page and the command line share:
// the probe, the match search and applying a chosen panel.
#include <cstdio>

#include "model/config_context.h"
#include "model/setting_ids.h"
#include "panels/panel_list.h"

namespace qvd {

namespace {
std::int32_t Signed(std::uint32_t value) { return static_cast<std::int32_t>(value); }
std::uint32_t OrZero(std::int32_t value) { return value < 0 ? 0 : static_cast<std::uint32_t>(value); }
}  // namespace

PanelDef BuildPanelProbe(ConfigContext& ctx) {
  PanelDef probe;
  probe.kind = Signed(ctx.GetSetting(setting::TftStn)) + 1;
  probe.width = Signed(ctx.GetSetting(setting::PanelWidth));
  probe.height = Signed(ctx.GetSetting(setting::PanelHeight));
  probe.el = ctx.GetSetting(setting::FrameRepeat) != 0 ? 1 : 0;
  probe.dataWidth = Signed(ctx.GetSetting(setting::DataWidthBits));
  probe.tft2x = PanelNotApplicable;
  probe.format = ctx.GetSetting(setting::PanelDataFormat) != 0 ? 1 : 0;
  probe.color = ctx.GetSetting(setting::ColorMono) != 0 ? 1 : 0;
  probe.flag10 = PanelNotApplicable;
  probe.pixelClockKHz = Signed(ctx.GetSetting(setting::PixelClock) / 1000);
  probe.value12 = PanelNotApplicable;
  probe.value13 = PanelNotApplicable;
  probe.value14 = PanelNotApplicable;
  probe.value15 = PanelNotApplicable;
  probe.fplineStart = Signed(ctx.GetSetting(setting::FplineStart));
  probe.value17 = PanelNotApplicable;
  probe.fplinePolarity = Signed(ctx.GetSetting(setting::FplinePolarity));
  probe.fpframeStart = Signed(ctx.GetSetting(setting::FpframeStart));
  probe.value20 = PanelNotApplicable;
  probe.fpframePolarity = Signed(ctx.GetSetting(setting::FpframePolarity));
  probe.maskFpshift = Signed(ctx.GetSetting(setting::MaskFpshift));
  probe.hndp = Signed(ctx.GetSetting(setting::HorzNonDisplayPeriod));
  probe.vndp = Signed(ctx.GetSetting(setting::VertNonDisplayPeriod));
  return probe;
}

int FindMatchingPanel(const PanelList& list, ConfigContext& ctx, int selected) {
  const int count = static_cast<int>(list.Count());
  if (count == 0) return -1;
  const PanelDef probe = BuildPanelProbe(ctx);
  const auto fits = [&](int index) {
    const PanelDef& entry = list.Entry(static_cast<std::size_t>(index));
    return !entry.disqualified && MatchesPanel(entry, probe);
  };
  const int first = selected < 0 ? 0 : selected;
  if (first < count && fits(first)) return first;
  for (int index = 0; index < count; ++index)
    if (fits(index)) return index;
  return -1;
}

void ApplyPanel(ConfigContext& ctx, const PanelDef& entry, char* message, std::size_t room) {
  // This order matters: the format and width rules read the panel type and
  // colour, so colour and width are written twice.
  ctx.SetSetting(setting::TftStn, static_cast<std::uint32_t>(entry.kind - 1));
  ctx.SetSetting(setting::PanelHeight, static_cast<std::uint32_t>(entry.height));
  ctx.SetSetting(setting::PanelWidth, static_cast<std::uint32_t>(entry.width));
  ctx.SetSetting(setting::PanelDataFormat, OrZero(entry.format));
  ctx.SetSetting(setting::ColorMono, static_cast<std::uint32_t>(entry.color));
  ctx.SetSetting(setting::DataWidthBits, static_cast<std::uint32_t>(entry.dataWidth));
  ctx.SetSetting(setting::FrameRepeat, OrZero(entry.el));
  ctx.SetSetting(setting::ColorMono, static_cast<std::uint32_t>(entry.color));
  ctx.SetSetting(setting::DataWidthBits, static_cast<std::uint32_t>(entry.dataWidth));
  ctx.SetSetting(setting::FplinePolarity, OrZero(entry.fplinePolarity));
  ctx.SetSetting(setting::FplineStart, static_cast<std::uint32_t>(entry.fplineStart));
  ctx.SetSetting(setting::FpframePolarity, OrZero(entry.fpframePolarity));
  ctx.SetSetting(setting::FpframeStart, static_cast<std::uint32_t>(entry.fpframeStart));
  ctx.SetSetting(setting::MaskFpshift, OrZero(entry.maskFpshift));
  ctx.SetSetting(setting::HorzNonDisplayPeriod, static_cast<std::uint32_t>(entry.hndp));
  ctx.SetSetting(setting::VertNonDisplayPeriod, static_cast<std::uint32_t>(entry.vndp));

  if (message && room > 0) {
    message[0] = '\0';
    const std::int32_t khz = entry.pixelClockKHz;
    if (khz != Signed(ctx.GetSetting(setting::PixelClock) / 1000)) {
      char clock[32];
      std::snprintf(clock, sizeof clock, "%2d.%03d", khz / 1000, khz % 1000);
      std::snprintf(message, room, "Pixel clock should be set to %s MHz.\n", clock);
    }
  }
  ctx.UpdateLineByteCount();
}

}  // namespace qvd
