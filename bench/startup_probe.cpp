// Start-up probe: runs the program's own start-up and reports the time from
// entry to the end of the main window's first paint, then closes it.
#include <windows.h>

#include <cstdio>

#include "model/config_context.h"
#include "ui/app/main_window.h"
#include "ui/framework/program.h"

namespace {
LARGE_INTEGER Entry;
LARGE_INTEGER Painted;
HHOOK Hook;
bool PaintSeen = false;

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

// The first WM_PAINT of the main window is taken from the queue; the close
// request posted then is taken once that paint has been dispatched.
LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
  const MSG* message = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && wParam == PM_REMOVE && qvd::MainWindow != nullptr) {
    if (!PaintSeen && message->message == WM_PAINT && message->hwnd == qvd::MainWindow) {
      PaintSeen = true;
      PostMessageA(qvd::MainWindow, WM_CLOSE, 0, 0);
    } else if (PaintSeen && Painted.QuadPart == 0 && message->message == WM_CLOSE) {
      QueryPerformanceCounter(&Painted);
    }
  }
  return CallNextHookEx(Hook, code, wParam, lParam);
}
}  // namespace

int main() {
  QueryPerformanceCounter(&Entry);
  Hook = SetWindowsHookExA(WH_GETMESSAGE, Watch, nullptr, GetCurrentThreadId());
  int exitCode = 0;
  {
    qvd::ConfigContext config;
    qvd::SetConfig(&config);
    qvd::PanelList panels;
    qvd::LoadPanels(panels);
    qvd::SetPanels(&panels);
    exitCode = qvd::RunProgram(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
    qvd::SetPanels(nullptr);
    qvd::SetConfig(nullptr);
  }
  UnhookWindowsHookEx(Hook);
  if (Painted.QuadPart == 0) {
    std::printf("no paint seen\n");
    return 1;
  }
  std::printf("%.1f\n", Milliseconds(Entry, Painted));
  return exitCode;
}
