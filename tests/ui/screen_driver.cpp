// Used by scripts/screenshots.sh: selects a tab of the running main window
// (as a click on it would) and prints the window's screen rectangle in the
// form WIDTHxHEIGHT+LEFT+TOP; "about" opens the About box and prints its
// rectangle; "close" closes the main window.
// Usage: screen_driver TAB-INDEX | about | close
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
    HWND about = FindWindowA("#32770", "About 62811CFG");
    if (about != nullptr) {
      PostMessageA(about, WM_COMMAND, IDCANCEL, 0);
      Sleep(300);
    }
    PostMessageA(main, WM_CLOSE, 0, 0);
    return 0;
  }
  RECT r;
  if (std::strcmp(argv[1], "about") == 0) {
    PostMessageA(main, WM_COMMAND, 40014, 0);
    HWND about = nullptr;
    for (int i = 0; i < 50 && about == nullptr; ++i) {
      Sleep(100);
      about = FindWindowA("#32770", "About 62811CFG");
    }
    if (about == nullptr) return 1;
    Sleep(400);
    GetWindowRect(about, &r);
    std::printf("%ldx%ld+%ld+%ld\n", r.right - r.left, r.bottom - r.top, r.left, r.top);
    return 0;
  }
  HWND tabs = GetDlgItem(main, 1101);
  SendMessageA(tabs, TCM_SETCURFOCUS, static_cast<WPARAM>(std::atoi(argv[1])), 0);
  Sleep(400);  // let the new page paint
  GetWindowRect(main, &r);
  std::printf("%ldx%ld+%ld+%ld\n", r.right - r.left, r.bottom - r.top, r.left, r.top);
  return 0;
}
