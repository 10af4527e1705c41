#include "pages/page_shell.h"

namespace qvd {

INT_PTR DefaultPageHandling(HWND, UINT message, WPARAM, LPARAM) {
  // The dialog manager sets the default focus.
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

}  // namespace qvd
