// The six tab pages, in tab order: each maker gives the object of one page,
// created (Dialog::Create) when its tab is chosen and destroyed with its
// window when another tab is.
#pragma once

#include <windows.h>

#include <memory>

#include "ui/framework/dialog.h"

namespace qvd {

// Enter in a list view of the page shown: the main window posts this to the
// page, wParam the list's identifier, lParam an NM_RETURN header from it.
constexpr UINT MSG_LIST_RETURN = WM_APP + 101;

std::unique_ptr<Dialog> MakeGeneralPage();
std::unique_ptr<Dialog> MakePreferencesPage();
std::unique_ptr<Dialog> MakeClocksPage();
std::unique_ptr<Dialog> MakePanelPage();
std::unique_ptr<Dialog> MakePanelPowerPage();
std::unique_ptr<Dialog> MakeRegistersPage();

}  // namespace qvd
