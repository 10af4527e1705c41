// What the timing pictures show, as values of the configuration: the
// horizontal and vertical timing of the panel interface and the use of the
// display memory. Every figure comes from the settings and the model's own
// derived values (PanelPixelClock, PanelFrameRate, PivotLineBytes); a
// drawing of them needs no rule of the controller.
#pragma once

#include <cstdint>

#include "model/config_context.h"

namespace qvd {

// One direction of the panel interface. Counts are pixel clocks for the
// horizontal timing (one line) and lines for the vertical timing (one
// frame); the times are in nanoseconds, all 0 when the pixel clock is 0.
struct TimingAxis {
  std::uint32_t Display;            // display period (the panel width or height)
  std::uint32_t NonDisplay;         // non-display period
  std::uint32_t Total;              // Display + NonDisplay
  std::uint32_t SyncStart;          // where the FPLINE / FPFRAME pulse starts, counted from
                                    // the start of the non-display period
  std::uint32_t SyncToDisplay;      // from the pulse's start to the next display period:
                                    // NonDisplay - SyncStart, 0 when the pulse starts beyond
  bool SyncActiveHigh;              // the pulse's polarity
  std::uint64_t DisplayTime;        // ns
  std::uint64_t NonDisplayTime;     // ns
  std::uint64_t SyncStartTime;      // ns
  std::uint64_t SyncToDisplayTime;  // ns
  std::uint64_t TotalTime;          // ns: a line, or a whole frame
};

struct PanelTiming {
  // Whether the start positions and polarities are the panel's (TFT/Q-MIM);
  // a passive panel's controller places FPLINE and FPFRAME itself and the
  // values above are only what the registers hold. The controller has no
  // register for the width of either pulse.
  bool Tft;
  TimingAxis Horizontal;          // pixel clocks, one line
  TimingAxis Vertical;            // lines, one frame
  std::uint32_t PixelClock;       // Hz the panel gets: PCLK over the Input Clock Divide
  std::uint32_t FrameRate;        // Hz these values give (truncated), as the pages compute it
  std::uint32_t StoredFrameRate;  // Hz the record holds (setting 5)
};

// The display memory and what the display buffer takes of it. Offsets are
// bytes from the start of the display memory; the physical address of
// offset 0 is DisplayBufferAddress.
struct MemoryMap {
  std::uint32_t MemorySize;            // total available video memory, bytes
  std::uint32_t DisplayBufferAddress;  // physical address of the display buffer
  std::uint32_t BufferStart;           // the Screen 1 start address, counted as the memory
                                       // check counts it (added to the size as it is)
  std::uint32_t BufferSize;            // the required video memory, bytes
  std::uint32_t Width;                 // pixels
  std::uint32_t Height;                // lines
  std::uint32_t BitsPerPixel;
  std::uint32_t LineByteCount;   // the register's value (low 8 bits of the stride)
  bool PivotScan;                // PivotScan on: the rotated layout below applies
  bool PivotAlternate;           // the PivotScan select bit
  std::uint32_t PivotLineBytes;  // bytes of one rotated line; 0 with PivotScan off
  std::uint32_t PivotAreaSize;   // PivotLineBytes x Height from offset 0; 0 with it off
  std::uint32_t PixelClock;      // as in PanelTiming, for the legend
  std::uint32_t FrameRate;       // as in PanelTiming
};

// The values of state; state is left as it is (the model works on a copy).
PanelTiming GetPanelTiming(const ConfigState& state);
MemoryMap GetMemoryMap(const ConfigState& state);

}  // namespace qvd
