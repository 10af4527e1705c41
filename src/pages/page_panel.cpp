// The Panel page.
#include "pages/page_shell.h"
#include "pages/pages.h"

namespace qvd {

INT_PTR CALLBACK PanelPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefaultPageHandling(page, message, wParam, lParam);
}

}  // namespace qvd
