// The Panel page (IDD_PAGE_PANEL): panel type, data width and format, colour,
// polarities, size, non-display periods, start positions and the list of
// predefined panels.
#pragma once

#include <windows.h>

#include "panels/panel_chooser.h"

namespace qvd {

// The user's last choice for each of the three optional check boxes, kept
// for the whole run while the box does not apply.
extern bool RememberedFormat2;
extern bool RememberedFrameRepeat;
extern bool RememberedMaskFpshift;

// Sets every control of the page from the configuration.
void RefreshPanelPage(HWND page);
// Fills size combo box IDC_PANEL_WIDTH or IDC_PANEL_HEIGHT and selects the current size.
void FillSizeList(HWND page, int control);
// Recomputes the frame rate; with a page, shows it.
void ShowFrameRate(HWND page);
// The enable rules and the remembered check boxes.
void UpdatePanelControls(HWND page);

// The predefined-panel list control (1530): fill it, select the panel that
// matches the configuration (after the search was prepared), apply the item
// the user chose.
void FillPanelList(HWND page);
void SelectMatchingPanel(HWND page);
void ApplyChosenPanel(HWND page);

// The run's one chooser, bound to the run's panel list.
PanelChooser& PagePanelChooser();
// A new run's state: the remembered choices off, a fresh chooser (tests).
void ResetPanelPageState();

}  // namespace qvd
