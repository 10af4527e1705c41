// The main window's tables of the pages: the maker of each page of
// pagedesc's PageTable, with what the pages remember, and the control table
// of every page's controls, which the main window hands to the framework
// (ui/framework/control_table.h) as it is created.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

#include "pagedesc/page_table.h"
#include "ui/framework/control_table.h"
#include "ui/framework/dialog.h"
#include "ui/pages/general_platforms.h"
#include "ui/pages/panel_page.h"
#include "ui/pages/register_rows.h"

namespace qvd {

// What the pages remember from one visit to the next: the main window holds
// one set for the whole run (a test makes its own), and every page made
// from it works on its part.
struct PageStates {
  GeneralPageState General;
  PanelPageState Panel;
  RegistersPageState Registers;
};

// The object of page PageTable[index] on its part of states, for
// Dialog::Create; states must outlive it.
std::unique_ptr<Dialog> MakePage(int index, PageStates& states);

// The rows of every page's settings and tips (pagedesc), the tabs' tips, the
// predefined-panel list's tip and the Diagnostics box's.
extern const ControlDesc* const ControlTable;
extern const int ControlCount;

// Tip text of the predefined-panel list (IDC_PREDEFINED_PANELS), filled at
// start-up by SetPanelListTip: the debug mode's text when the panels came
// from DEBUG.DEF, else the usual one.
constexpr std::size_t PanelListTipSize = 1024;
extern char PanelListTip[PanelListTipSize];
void SetPanelListTip(bool debugMode);

}  // namespace qvd
