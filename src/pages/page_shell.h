// What every page does before its own behaviour is written: it shows the
// controls of its template and lets the dialog manager do the rest.
#pragma once

#include <windows.h>

namespace qvd {

INT_PTR DefaultPageHandling(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace qvd
