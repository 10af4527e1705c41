// The About box (dialog 303): version line and picture.
#pragma once

#include <windows.h>

namespace qvd {

// Runs the box modally.
void ShowAbout(HWND owner);

}  // namespace qvd
