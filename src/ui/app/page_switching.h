// The tab strip of the main window and the page shown in it (CurrentPage).
#pragma once

#include <windows.h>

namespace qvd {

HWND CreateTabs(HWND main);
void ShowPage(int index);
void DestroyPage();

}  // namespace qvd
