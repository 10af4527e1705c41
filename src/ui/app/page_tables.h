// The tables that list the pages: the page table of the tab strip and the
// control table of every page's controls, which the main window hands to
// the framework (ui/framework/control_table.h) as it is created.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

#include "ui/framework/control_table.h"
#include "ui/framework/dialog.h"

namespace qvd {

struct PageDesc {
  const char* Caption;
  int Template;
  std::unique_ptr<Dialog> (*Make)();  // the page object, for Dialog::Create
  const char* TipText;
};
constexpr int PageCount = 6;
extern const PageDesc PageTable[PageCount];

constexpr int ControlCount = 46;
extern const ControlDesc ControlTable[ControlCount];

// Tip text of the predefined-panel list (IDC_PREDEFINED_PANELS), filled at
// start-up by SetPanelListTip: the debug mode's text when the panels came
// from DEBUG.DEF, else the usual one.
constexpr std::size_t PanelListTipSize = 1024;
extern char PanelListTip[PanelListTipSize];
void SetPanelListTip(bool debugMode);

}  // namespace qvd
