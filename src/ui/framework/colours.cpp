/*
 * Sets a static control's text colours and returns the system's shared dialog-face brush, which
 * callers must not delete.
 */
#include "ui/framework/colours.h"

namespace qvd {

INT_PTR ColouredStaticText(HDC dc, COLORREF colour) {
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace qvd
