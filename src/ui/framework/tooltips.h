// The one tooltip window and the tips of every control: a setting's help,
// else the fixed text of its control-table row.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace qvd {

HWND CreateTooltipWindow(HWND owner);
void SetTooltipDelay(HWND tooltip, int milliseconds);
// EnumChildWindows step: lParam non-zero adds the tools, zero removes them.
BOOL CALLBACK AddControlTips(HWND control, LPARAM add);
// Answers a tooltip text request (TTN_NEEDTEXT).
void GetTipText(NMTTDISPINFOA* request);

}  // namespace qvd
