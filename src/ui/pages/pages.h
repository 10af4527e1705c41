// The six tab pages, in tab order: each maker gives the object of one page,
// created (Dialog::Create) when its tab is chosen and destroyed with its
// window when another tab is. What a page remembers from one visit to the
// next lives in its state (general_platforms.h, panel_page.h,
// register_rows.h), which the caller owns for the whole run and which must
// outlive the page object.
#pragma once

#include <windows.h>

#include <memory>

#include "ui/framework/dialog.h"

namespace qvd {

struct GeneralPageState;
struct PanelPageState;
struct RegistersPageState;

// Enter in a list view of the page shown: the main window posts this to the
// page, wParam the list's identifier, lParam an NM_RETURN header from it.
constexpr UINT MSG_LIST_RETURN = WM_APP + 101;

std::unique_ptr<Dialog> MakeGeneralPage(GeneralPageState& state);
std::unique_ptr<Dialog> MakePreferencesPage();
std::unique_ptr<Dialog> MakeClocksPage();
std::unique_ptr<Dialog> MakePanelPage(PanelPageState& state);
std::unique_ptr<Dialog> MakePanelPowerPage();
std::unique_ptr<Dialog> MakeRegistersPage(RegistersPageState& state);

}  // namespace qvd
