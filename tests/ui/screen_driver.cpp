// Used by scripts/screenshots.sh: selects a tab of the running main window
// (as a click on it would) and prints the window's screen rectangle in the
// form WIDTHxHEIGHT+LEFT+TOP; "close" closes the window.
// Usage: screen_driver TAB-INDEX | close
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HWND main = nullptr;
  for (int i = 0; i < 100 && main == nullptr; ++i) {
    main = FindWindowA("62811CFG", nullptr);
    if (main == nullptr) Sleep(100);
  }
  if (main == nullptr) {
    std::fprintf(stderr, "screen_driver: no main window\n");
    return 1;
  }
  if (std::strcmp(argv[1], "close") == 0) {
    PostMessageA(main, WM_CLOSE, 0, 0);
    return 0;
  }
  HWND tabs = GetDlgItem(main, 1101);
  SendMessageA(tabs, TCM_SETCURFOCUS, static_cast<WPARAM>(std::atoi(argv[1])), 0);
  Sleep(400);  // let the new page paint
  RECT r;
  GetWindowRect(main, &r);
  std::printf("%ldx%ld+%ld+%ld\n", r.right - r.left, r.bottom - r.top, r.left, r.top);
  return 0;
}
