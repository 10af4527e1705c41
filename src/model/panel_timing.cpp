/*
 * Turns a configuration into the plain figures a timing or memory drawing needs. Both entry points
 * copy the given state into a local context and read the settings and derived values from it. For
 * the panel timing, the counts of each axis are collected first and then converted to nanoseconds.
 * The vertical conversion needs the finished horizontal total, so the order matters.
 */
#include "model/panel_timing.h"

#include "model/setting_ids.h"

namespace qvd {

namespace {

// The times of an axis whose unit lasts unitClocks pixel clocks of pclk Hz.
void SetTimes(TimingAxis& axis, std::uint64_t unitClocks, std::uint32_t pclk) {
  // The 64-bit count keeps the product from wrapping at 32 bits, and dividing last loses less than
  // 1 ns: 400 clocks at 6,000,000 Hz give 66,666 ns.
  auto time = [&](std::uint64_t count) -> std::uint64_t {
    return pclk == 0 ? 0 : count * unitClocks * 1000000000u / pclk;
  };
  axis.DisplayTime = time(axis.Display);
  axis.NonDisplayTime = time(axis.NonDisplay);
  axis.SyncStartTime = time(axis.SyncStart);
  axis.SyncToDisplayTime = time(axis.SyncToDisplay);
  axis.TotalTime = time(axis.Total);
}

TimingAxis Axis(ConfigContext& ctx, SettingId display, SettingId nonDisplay, SettingId start,
                SettingId polarity) {
  TimingAxis axis{};
  axis.Display = ctx.GetSetting(display);
  axis.NonDisplay = ctx.GetSetting(nonDisplay);
  axis.Total = axis.Display + axis.NonDisplay;
  axis.SyncStart = ctx.GetSetting(start);
  // The subtraction is unsigned, so a start of 40 in a period of 32 would wrap to a huge count
  // without this test.
  axis.SyncToDisplay = axis.SyncStart <= axis.NonDisplay ? axis.NonDisplay - axis.SyncStart : 0;
  axis.SyncActiveHigh = ctx.GetSetting(polarity) != 0;
  return axis;
}

}  // namespace

PanelTiming GetPanelTiming(const ConfigState& state) {
  ConfigContext ctx;
  ctx.State() = state;
  PanelTiming timing{};
  timing.Tft = ctx.GetSetting(setting::TftStn) == 1;
  timing.Horizontal = Axis(ctx, setting::PanelWidth, setting::HorzNonDisplayPeriod,
                           setting::FplineStart, setting::FplinePolarity);
  timing.Vertical = Axis(ctx, setting::PanelHeight, setting::VertNonDisplayPeriod,
                         setting::FpframeStart, setting::FpframePolarity);
  timing.PixelClock = ctx.PanelPixelClock();
  timing.FrameRate = ctx.PanelFrameRate();
  timing.StoredFrameRate = ctx.GetSetting(setting::FrameRate);
  SetTimes(timing.Horizontal, 1, timing.PixelClock);
  // A vertical unit is one whole line. With 400 clocks per line at 6 MHz, 240 lines last
  // 16,000,000 ns.
  SetTimes(timing.Vertical, timing.Horizontal.Total, timing.PixelClock);
  return timing;
}

MemoryMap GetMemoryMap(const ConfigState& state) {
  ConfigContext ctx;
  ctx.State() = state;
  MemoryMap map{};
  map.MemorySize = ctx.GetSetting(setting::AvailableMemory);
  map.DisplayBufferAddress = ctx.GetSetting(setting::DisplayBufferAddress);
  map.BufferStart = ctx.GetSetting(setting::Screen1Start);
  map.BufferSize = ctx.GetSetting(setting::RequiredMemory);
  map.Width = ctx.GetSetting(setting::PanelWidth);
  map.Height = ctx.GetSetting(setting::PanelHeight);
  map.BitsPerPixel = ctx.GetSetting(setting::BitsPerPixel);
  map.LineByteCount = ctx.GetSetting(setting::LineByteCount);
  map.PivotScan = ctx.GetSetting(setting::PivotScanEnable) != 0;
  map.PivotAlternate = ctx.GetSetting(setting::PivotScanSelect) != 0;
  // With PivotScan off, both fields keep the zeros of the initialisation above.
  if (map.PivotScan) {
    map.PivotLineBytes = ctx.PivotLineBytes();
    map.PivotAreaSize = map.PivotLineBytes * map.Height;
  }
  map.PixelClock = ctx.PanelPixelClock();
  map.FrameRate = ctx.PanelFrameRate();
  return map;
}

}  // namespace qvd
