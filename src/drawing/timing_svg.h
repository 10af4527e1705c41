// The timing pictures: the horizontal and vertical timing of the panel
// interface and the map of the display memory, each a standalone SVG
// document (UTF-8, no script, no external reference, generic fonts), drawn
// from the model's values alone (model/panel_timing.h).
//
// Any values give a valid document: what cannot be drawn (periods of 0, a
// pulse that starts beyond the non-display period, a pixel clock of 0, a
// buffer beyond the memory) is said in words in the picture and in its
// description; the spans are drawn at fixed proportions or clamped, and the
// labels carry the true numbers. Each drawing is 900 units wide and of a
// fixed height for its kind (taller only for values no configuration gives).
#pragma once

#include <string>

#include "model/config_context.h"
#include "model/panel_timing.h"

namespace qvd {

// One line: display and non-display period, the FPLINE pulse with its
// polarity and start, in pixel clocks and microseconds.
std::string HorizontalTimingSvg(const PanelTiming& timing);
// One frame: the same in lines and milliseconds, with FPFRAME.
std::string VerticalTimingSvg(const PanelTiming& timing);
// The display memory as a bar with the display buffer (and the PivotScan
// area) on it, with addresses and sizes, the pixel clock and frame rate.
std::string MemoryMapSvg(const MemoryMap& map);
// The three stacked in one document, from the configuration state.
std::string TimingPictureSvg(const ConfigState& state);

}  // namespace qvd
