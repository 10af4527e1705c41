// Every progress bar of the process doubles as a slider once it is attached
// to an edit with MSG_SLIDER_ATTACH: dragging along it sets its position,
// writes the position into the edit and tells the parent (WM_VSCROLL with
// SB_THUMBPOSITION).
#pragma once

#include <windows.h>

namespace qvd {

constexpr UINT MSG_SLIDER_ATTACH = WM_APP + 100;  // wParam step, lParam buddy edit

bool InstallSlider();
bool RemoveSlider();

}  // namespace qvd
