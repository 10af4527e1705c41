// The program's message box, centred on the main window.
#include "ui/framework/message_box.h"

#include <cstdarg>

#include "ui/framework/program.h"
#include "ui/framework/temp_buffer.h"

namespace qvd {

namespace {
// The hook procedure gets no argument of its own, so the handle it passes on to CallNextHookEx is
// kept here.
thread_local HHOOK CentreHook = nullptr;

LRESULT CALLBACK CentreOnMainWindow(int code, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallNextHookEx(CentreHook, code, wParam, lParam);
  if (code == HCBT_ACTIVATE && MainWindow != nullptr) {
    HWND box = reinterpret_cast<HWND>(wParam);
    RECT main;
    RECT own;
    if (GetWindowRect(MainWindow, &main) && GetWindowRect(box, &own)) {
      const int width = own.right - own.left;
      const int height = own.bottom - own.top;
      // The middle of the main window less half the box: with main from 100 to 900 and a box 300
      // wide, left is (1000 - 300) / 2 = 350.
      SetWindowPos(box, nullptr, (main.left + main.right - width) / 2,
                   (main.top + main.bottom - height) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return result;
}
}  // namespace

int ShowMessage(HWND owner, UINT type, const char* format, ...) {
  char* text = TempBuffer(4096);
  // 0 is also what MessageBoxA returns when it fails, so callers see one failure value.
  if (text == nullptr) return 0;
  va_list args;
  va_start(args, format);
  wvsprintfA(text, format, args);  // writes at most 1024 characters
  va_end(args);
  HHOOK hook = nullptr;
  if (MainWindow != nullptr) {
    owner = MainWindow;
    // The owner passed in has just been replaced. The hook covers this thread alone and lives only
    // as long as the box; if it can't be set, the box still appears, just not centred.
    hook = SetWindowsHookExA(WH_CBT, CentreOnMainWindow, nullptr, GetCurrentThreadId());
    CentreHook = hook;
  }
  const int answer = MessageBoxA(owner, text, GetProgramName(), type);
  if (hook != nullptr) {
    UnhookWindowsHookEx(hook);
    CentreHook = nullptr;
  }
  return answer;
}

void MessageBoxReporter::Report(Kind kind, const char* text) {
  // The text goes through "%s" so that a percent sign in it is not read as a format.
  ShowMessage(nullptr, MB_OK | (kind == Kind::Error ? MB_ICONERROR : MB_ICONWARNING), "%s", text);
}

}  // namespace qvd
