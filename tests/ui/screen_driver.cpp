// Used by scripts/screenshots.sh: selects a tab of the running main window
// (as a click on it would) and prints the window's screen rectangle in the
// form WIDTHxHEIGHT+LEFT+TOP; "about" opens the About box and prints its
// rectangle; "close" closes the main window.
// Usage: screen_driver PROGRAM TAB-INDEX | about | close
// PROGRAM is the Windows path of the 62811CFG.exe that the script started:
// other copies may run in the same Wine session (on other screens), and
// only the windows of that program's process are driven.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Search {
  const char* Program;  // image path of the process wanted
  const char* Class;
  const char* Title;  // nullptr: any
  HWND Found;
};

bool FromProgram(HWND window, const char* program) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
  if (handle == nullptr) return false;
  char image[MAX_PATH] = "";
  DWORD size = sizeof image;
  const bool same =
      QueryFullProcessImageNameA(handle, 0, image, &size) && lstrcmpiA(image, program) == 0;
  CloseHandle(handle);
  return same;
}

BOOL CALLBACK Match(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  char cls[64] = "";
  char title[128] = "";
  GetClassNameA(window, cls, sizeof cls);
  GetWindowTextA(window, title, sizeof title);
  if (std::strcmp(cls, search->Class) != 0) return TRUE;
  if (search->Title != nullptr && std::strcmp(title, search->Title) != 0) return TRUE;
  if (!FromProgram(window, search->Program)) return TRUE;
  search->Found = window;
  return FALSE;
}

// Waits up to tries x 100 ms for the program's top-level window.
HWND FindProgramWindow(const char* program, const char* cls, const char* title, int tries) {
  for (int i = 0; i < tries; ++i) {
    Search search = {program, cls, title, nullptr};
    EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
    if (search.Found != nullptr) return search.Found;
    Sleep(100);
  }
  return nullptr;
}

void PrintRect(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  std::printf("%ldx%ld+%ld+%ld\n", r.right - r.left, r.bottom - r.top, r.left, r.top);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const char* program = argv[1];
  const char* command = argv[2];
  HWND main = FindProgramWindow(program, "62811CFG", nullptr, 100);
  if (main == nullptr) {
    std::fprintf(stderr, "screen_driver: no main window of %s\n", program);
    return 1;
  }
  if (std::strcmp(command, "close") == 0) {
    HWND about = FindProgramWindow(program, "#32770", "About 62811CFG", 1);
    if (about != nullptr) {
      PostMessageA(about, WM_COMMAND, IDCANCEL, 0);
      Sleep(300);
    }
    PostMessageA(main, WM_CLOSE, 0, 0);
    return 0;
  }
  if (std::strcmp(command, "about") == 0) {
    PostMessageA(main, WM_COMMAND, 40014, 0);
    HWND about = FindProgramWindow(program, "#32770", "About 62811CFG", 50);
    if (about == nullptr) return 1;
    Sleep(400);
    PrintRect(about);
    return 0;
  }
  HWND tabs = GetDlgItem(main, 1101);
  SendMessageA(tabs, TCM_SETCURFOCUS, static_cast<WPARAM>(std::atoi(command)), 0);
  Sleep(400);  // let the new page paint
  PrintRect(main);
  return 0;
}
