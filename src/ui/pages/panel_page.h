// The Panel page (IDD_PAGE_PANEL): panel type, data width and format, colour,
// polarities, size, non-display periods, start positions and the list of
// predefined panels.
#pragma once

#include <windows.h>

#include <memory>

#include "pagedesc/panel_rules.h"
#include "panels/panel_chooser.h"
#include "panels/panel_list.h"

namespace qvd {

// What the Panel page remembers for the whole run: the user's last choice
// for each of the three optional check boxes (PanelBoxMemory), and its
// chooser of the predefined panels.
struct PanelPageState : PanelBoxMemory {
  // The chooser of the predefined panels, bound to list: one for the run's
  // list, made anew when another list comes (a test may bring one).
  PanelChooser& ChooserFor(const PanelList& list);

 private:
  std::unique_ptr<PanelChooser> Chooser;
  const PanelList* ChooserList = nullptr;
};

// Sets every control of the page from the configuration.
void RefreshPanelPage(HWND page, PanelPageState& state);
// Fills size combo box IDC_PANEL_WIDTH or IDC_PANEL_HEIGHT and selects the current size.
void FillSizeList(HWND page, int control);
// Recomputes the frame rate; with a page, shows it.
void ShowFrameRate(HWND page);
// The enable rules and the remembered check boxes.
void UpdatePanelControls(HWND page, PanelPageState& state);

// The predefined-panel list control (1530): fill it, select the panel that
// matches the configuration (after the search was prepared), apply the item
// the user chose. Each uses the state's chooser for the run's panels.
void FillPanelList(HWND page, PanelPageState& state);
void SelectMatchingPanel(HWND page, PanelPageState& state);
void ApplyChosenPanel(HWND page, PanelPageState& state);

}  // namespace qvd
