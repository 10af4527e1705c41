// The colours of the program's own texts and lists, in one place.
#pragma once

#include <windows.h>

namespace qvd {

// Blue: the values and notes the program writes beside the controls (the
// Diagnostics box, the General page's note and register address, the clock
// and panel values, the Registers page's hint, About's version line).
constexpr COLORREF NoteTextColour = RGB(0, 0, 175);
// Red: the Registers page's caution below the list.
constexpr COLORREF CautionTextColour = RGB(175, 0, 0);
// The Diagnostics box while it shows something new.
constexpr COLORREF DiagnosticsHighlightColour = RGB(255, 255, 0);
// The background of the Registers page's list.
constexpr COLORREF RegisterListColour = RGB(0, 255, 255);

// For WM_CTLCOLORSTATIC: the text of a static control in colour, drawn
// transparently on the dialog face; returns the face brush to paint with.
INT_PTR ColouredStaticText(HDC dc, COLORREF colour);

}  // namespace qvd
