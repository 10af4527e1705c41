// The Clocks page (IDD_PAGE_CLOCKS) and the two small services it shares with the
// Panel page: clock texts in MHz and the dark-blue value texts.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/setting_table.h"

namespace qvd {

// Fills the CLKI combo box with the model's frequencies and selects hz,
// adding it at the end when the list lacks it.
void FillClockList(HWND page, int control, std::uint32_t hz);
// Rewrites the actual CLKI and the PCLK and MCLK ratios and frequencies.
void RefreshClockTexts(HWND page);

// " %u.%03u MHz" of a frequency in Hz (truncated kHz) as the control's text.
void SetMegahertzText(HWND page, int control, std::uint32_t hz);
// Adds the setting's value names to the combo box in order, then current
// when no item equals it, and selects that item. The list is not sorted.
void AddNamedValues(HWND combo, SettingId setting, const char* current);

}  // namespace qvd
