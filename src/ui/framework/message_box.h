// The program's message box: the program's name as its title, centred on
// the main window and owned by it while there is one.
#pragma once

#include <windows.h>

namespace qvd {

int ShowMessage(HWND owner, UINT type, const char* format, ...);

}  // namespace qvd
