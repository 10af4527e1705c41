#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "model/panel_timing.h"
#include "model/setting_ids.h"

namespace qvd {
namespace {

// The figures of each case worked out by hand from the settings: the
// horizontal counts in pixels, the vertical in lines, a line lasting the
// horizontal total in pixel clocks, the times truncated to whole ns.
struct Axis {
  std::uint32_t Display, NonDisplay, Total, Start, Rest;
  bool High;
  std::uint64_t DisplayNs, NonDisplayNs, StartNs, RestNs, TotalNs;
};

void ExpectAxis(const Axis& want, const TimingAxis& got, const char* what) {
  EXPECT_EQ(want.Display, got.Display) << what;
  EXPECT_EQ(want.NonDisplay, got.NonDisplay) << what;
  EXPECT_EQ(want.Total, got.Total) << what;
  EXPECT_EQ(want.Start, got.SyncStart) << what;
  EXPECT_EQ(want.Rest, got.SyncToDisplay) << what;
  EXPECT_EQ(want.High, got.SyncActiveHigh) << what;
  EXPECT_EQ(want.DisplayNs, got.DisplayTime) << what;
  EXPECT_EQ(want.NonDisplayNs, got.NonDisplayTime) << what;
  EXPECT_EQ(want.StartNs, got.SyncStartTime) << what;
  EXPECT_EQ(want.RestNs, got.SyncToDisplayTime) << what;
  EXPECT_EQ(want.TotalNs, got.TotalTime) << what;
}

TEST(PanelTiming, Configurations) {
  struct Case {
    const char* What;
    std::function<void(ConfigContext&)> Set;
    bool Tft;
    std::uint32_t Pclk, Rate, Stored;
    Axis H, V;
  };
  const Case cases[] = {
      // 320 x 240 STN at 6 MHz: a line of 352 clocks is 58.666 us, a frame
      // of 242 lines 14.197 ms, 6000000 / (242 x 352) = 70 Hz; the record
      // as constructed stores 0.
      {"default record",
       [](ConfigContext&) {},
       false,
       6000000,
       70,
       0,
       {320, 32, 352, 16, 16, false, 53333, 5333, 2666, 2666, 58666},
       {240, 2, 242, 1, 1, false, 14080000, 117333, 58666, 58666, 14197333}},
      // A 640 x 480 TFT at 25.175 MHz with 160 + 45 non-display: 800 x 525,
      // 25175000 / 420000 = 59 Hz; FPLINE active high from 24 pixels,
      // FPFRAME active low from line 10.
      {"640 x 480 TFT at 25.175 MHz",
       [](ConfigContext& ctx) {
         ctx.SetSetting(setting::TftStn, 1);
         ctx.SetSetting(setting::PanelWidth, 640);
         ctx.SetSetting(setting::PanelHeight, 480);
         ctx.SetSetting(setting::HorzNonDisplayPeriod, 160);
         ctx.SetSetting(setting::VertNonDisplayPeriod, 45);
         ctx.SetSetting(setting::FplineStart, 24);
         ctx.SetSetting(setting::FpframeStart, 10);
         ctx.SetSetting(setting::FplinePolarity, 1);
         ctx.SetSetting(setting::ClkiFrequency, 25175000);
         ctx.SetSetting(setting::FrameRate, 60);
       },
       true,
       25175000,
       59,
       60,
       {640, 160, 800, 24, 136, true, 25422, 6355, 953, 5402, 31777},
       {480, 45, 525, 10, 35, false, 15253227, 1429990, 317775, 1112214, 16683217}},
      // CLKI 20 MHz, PivotScan with the pixel clock select 2: PCLK 5 MHz,
      // and CLKI/2 halves it for the panel: 2.5 MHz, 29 Hz.
      {"PivotScan clock select and CLKI/2",
       [](ConfigContext& ctx) {
         ctx.SetSetting(setting::ClkiFrequency, 20000000);
         ctx.SetSetting(setting::PivotScanPixelClock, 2);
         ctx.SetSetting(setting::PivotScanEnable, 1);
         ctx.SetSetting(setting::InputClockDivide, 1);
       },
       false,
       2500000,
       29,
       0,
       {320, 32, 352, 16, 16, false, 128000, 12800, 6400, 6400, 140800},
       {240, 2, 242, 1, 1, false, 33792000, 281600, 140800, 140800, 34073600}},
      // FPLINE from 48 pixels in a non-display period of 32: nothing of the
      // period is left after the start.
      {"FPLINE start beyond the non-display period",
       [](ConfigContext& ctx) {
         ctx.SetSetting(setting::TftStn, 1);
         ctx.SetSetting(setting::FplineStart, 48);
       },
       true,
       6000000,
       70,
       0,
       {320, 32, 352, 48, 0, false, 53333, 5333, 8000, 0, 58666},
       {240, 2, 242, 1, 1, false, 14080000, 117333, 58666, 58666, 14197333}},
      // CLKI written below 1 kHz stores 0: no clock, no times, rate 0.
      {"no pixel clock",
       [](ConfigContext& ctx) { ctx.SetSetting(setting::ClkiFrequency, 999); },
       false,
       0,
       0,
       0,
       {320, 32, 352, 16, 16, false, 0, 0, 0, 0, 0},
       {240, 2, 242, 1, 1, false, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ConfigContext ctx;
    c.Set(ctx);
    const ConfigState before = ctx.State();
    const PanelTiming timing = GetPanelTiming(ctx);
    EXPECT_EQ(c.Tft, timing.Tft) << c.What;
    EXPECT_EQ(c.Pclk, timing.PixelClock) << c.What;
    EXPECT_EQ(c.Rate, timing.FrameRate) << c.What;
    EXPECT_EQ(c.Stored, timing.StoredFrameRate) << c.What;
    ExpectAxis(c.H, timing.Horizontal, c.What);
    ExpectAxis(c.V, timing.Vertical, c.What);
    // Nothing of the configuration changes, the stored rate least of all.
    EXPECT_EQ(0, std::memcmp(&before.Record, &ctx.Record, sizeof before.Record)) << c.What;
  }
}

TEST(PanelTiming, FrameRateIsTheOneThePagesStore) {
  ConfigContext ctx;
  ctx.SetSetting(setting::VertNonDisplayPeriod, 10);  // 70 Hz becomes 68 Hz
  EXPECT_EQ(68u, ctx.PanelFrameRate());
  EXPECT_EQ(0u, ctx.GetSetting(setting::FrameRate));  // not stored
  EXPECT_EQ(68u, ctx.RecomputeFrameRate());
  EXPECT_EQ(68u, ctx.GetSetting(setting::FrameRate));
  EXPECT_EQ(68u, GetPanelTiming(ctx).FrameRate);
}

TEST(MemoryMap, Configurations) {
  struct Case {
    const char* What;
    std::function<void(ConfigContext&)> Set;
    std::uint32_t Start, Size, Width, Height, Bpp, LineBytes;
    bool Pivot, Alternate;
    std::uint32_t PivotLine, PivotArea;
  };
  const Case cases[] = {
      // 320 x 240 at 1 bpp: 9600 bytes from 0; the record as constructed
      // holds a line byte count of 0.
      {"default record", [](ConfigContext&) {}, 0, 9600, 320, 240, 1, 0, false, false, 0, 0},
      {"640 x 480 with Screen 1 at 3000",
       [](ConfigContext& ctx) {
         ctx.SetSetting(setting::PanelWidth, 640);
         ctx.SetSetting(setting::PanelHeight, 480);
         ctx.SetSetting(setting::Screen1Start, 3000);
       },
       3000, 38400, 640, 480, 1, 0, false, false, 0, 0},
      // PivotScan at 4 bpp on 320 pixels: lines of 512 pixels, 256 bytes,
      // Screen 1 at the first line's last byte; 256 x 240 bytes in all.
      {"PivotScan, 320 pixels widened to 512",
       [](ConfigContext& ctx) {
         ctx.SetSetting(setting::BitsPerPixel, 4);
         ctx.SetSetting(setting::PivotScanEnable, 1);
       },
       255, 38400, 320, 240, 4, 0, true, false, 256, 61440},
      // The select bit keeps the width: lines of 160 bytes.
      {"PivotScan alternative mode",
       [](ConfigContext& ctx) {
         ctx.SetSetting(setting::BitsPerPixel, 4);
         ctx.SetSetting(setting::PivotScanSelect, 1);
         ctx.SetSetting(setting::PivotScanEnable, 1);
       },
       159, 38400, 320, 240, 4, 160, true, true, 160, 38400},
  };
  for (const Case& c : cases) {
    ConfigContext ctx;
    c.Set(ctx);
    const MemoryMap map = GetMemoryMap(ctx);
    EXPECT_EQ(40960u, map.MemorySize) << c.What;
    EXPECT_EQ(0x000D0000u, map.DisplayBufferAddress) << c.What;
    EXPECT_EQ(c.Start, map.BufferStart) << c.What;
    EXPECT_EQ(c.Size, map.BufferSize) << c.What;
    EXPECT_EQ(c.Width, map.Width) << c.What;
    EXPECT_EQ(c.Height, map.Height) << c.What;
    EXPECT_EQ(c.Bpp, map.BitsPerPixel) << c.What;
    EXPECT_EQ(c.LineBytes, map.LineByteCount) << c.What;
    EXPECT_EQ(c.Pivot, map.PivotScan) << c.What;
    EXPECT_EQ(c.Alternate, map.PivotAlternate) << c.What;
    EXPECT_EQ(c.PivotLine, map.PivotLineBytes) << c.What;
    EXPECT_EQ(c.PivotArea, map.PivotAreaSize) << c.What;
    EXPECT_EQ(GetPanelTiming(ctx).PixelClock, map.PixelClock) << c.What;
    EXPECT_EQ(GetPanelTiming(ctx).FrameRate, map.FrameRate) << c.What;
  }
}

}  // namespace
}  // namespace qvd
