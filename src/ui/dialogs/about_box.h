// The About box (IDD_ABOUT): version line and picture.
#pragma once

#include <windows.h>

namespace qvd {

// Runs the box modally.
void ShowAbout(HWND owner);

}  // namespace qvd
