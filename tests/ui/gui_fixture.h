// A live main window for each test, driven in-process with messages, and the
// driver of the dialogs and message boxes it opens.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/config_context.h"
#include "ui/app/main_window.h"
#include "ui/app/page_switching.h"
#include "ui/app/page_tables.h"
#include "ui/framework/diagnostics.h"
#include "ui/framework/program.h"

namespace qvd::test {

// Wine with unmanaged windows: once the process's first X window is gone, a
// later file dialog may fail on it (BadWindow) and end the program. A 1 x 1
// window off the screen, made before any test and kept for the whole run,
// is that first window.
inline const HWND FirstWindow =
    CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "STATIC", "", WS_POPUP | WS_VISIBLE, -20,
                    -20, 1, 1, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);

// Runs every waiting message of the thread the way the program's loop does.
inline void Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    if (CurrentPage != nullptr && IsDialogMessageA(CurrentPage, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

inline std::string WindowText(HWND window) {
  char text[4096] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

inline std::string DiagnosticsText() { return WindowText(GetDlgItem(MainWindow, 1102)); }

// Refuses or accepts an entry as a page does, with this program as the
// active one: another program of the same Wine session, even on another
// screen, may take the activation away at any moment.
inline void RefuseEntry(int control, bool withRange) {
  AppActive = true;
  ReportInputError(CurrentPage, control, withRange);
}
inline void AcceptEntry(int control) {
  AppActive = true;
  AcceptInput(CurrentPage, control);
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config = std::make_unique<ConfigContext>();
    SetConfig(Config.get());
    AppInstance = GetModuleHandleA(nullptr);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    CurrentFile[0] = '\0';
    TooltipDelayIndex = 1;
    ResetDiagnostics();
    ASSERT_TRUE(RegisterMainClass());
    ASSERT_TRUE(CreateMainWindow(SW_SHOWNORMAL, States));
    // The pages refuse entries only while this program is the active one.
    AppActive = true;
    Pump();
  }

  void TearDown() override {
    if (MainWindow != nullptr) SendMessageA(MainWindow, WM_CLOSE, 0, 0);
    Pump();
    SetConfig(nullptr);
  }

  // Presses the mouse on tab index of the tab strip.
  static void ClickTab(int index) {
    RECT item;
    TabCtrl_GetItemRect(TabControl, index, &item);
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    SendMessageA(TabControl, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(TabControl, WM_LBUTTONUP, 0, at);
    Pump();
  }

  std::unique_ptr<ConfigContext> Config;
  // What the pages remember: each test's run starts with its own.
  PageStates States;
};

// What a message box showed when it was answered.
struct SeenBox {
  std::string Title;
  std::string Text;
  RECT Rect = {};
  HWND Owner = nullptr;
  const char* Icon = "";  // "information", "warning", "error", "question" or ""
  int DefaultButton = 0;
};

inline BOOL CALLBACK FindIconStatic(HWND child, LPARAM found) {
  if (HasWindowClass(child, "STATIC") &&
      (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
  }
  return TRUE;
}

// Which of the system's message-box icons the box shows.
inline const char* BoxIcon(HWND box) {
  HWND icon = nullptr;
  EnumChildWindows(box, FindIconStatic, reinterpret_cast<LPARAM>(&icon));
  if (icon == nullptr) return "";
  const auto shown = reinterpret_cast<HICON>(SendMessageA(icon, STM_GETICON, 0, 0));
  const struct {
    LPCSTR Resource;
    const char* Name;
  } icons[] = {{IDI_ASTERISK, "information"},
               {IDI_EXCLAMATION, "warning"},
               {IDI_HAND, "error"},
               {IDI_QUESTION, "question"}};
  for (const auto& i : icons) {
    if (shown != nullptr && shown == LoadIconA(nullptr, i.Resource)) return i.Name;
  }
  return "";
}

inline BOOL CALLBACK FindDefaultButton(HWND child, LPARAM found) {
  if (HasWindowClass(child, "BUTTON") &&
      (GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
    *reinterpret_cast<int*>(found) = GetDlgCtrlID(child);
    return FALSE;
  }
  return TRUE;
}

// The button that Enter presses: the one drawn as the default.
inline int DefaultButtonOf(HWND box) {
  int id = 0;
  EnumChildWindows(box, FindDefaultButton, reinterpret_cast<LPARAM>(&id));
  return id;
}

// What a box or dialog shows: its title, its text, where it stands, its owner,
// its icon and its default button.
inline SeenBox DescribeBox(HWND box) {
  SeenBox seen;
  seen.Title = WindowText(box);
  char text[8192] = "";
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  seen.Text = text;
  GetWindowRect(box, &seen.Rect);
  seen.Owner = GetWindow(box, GW_OWNER);
  seen.Icon = BoxIcon(box);
  seen.DefaultButton = DefaultButtonOf(box);
  return seen;
}

// Clicks button id of window as a user would (the command goes through the
// window's own procedure; the call returns when the command has run).
inline void Click(HWND window, int id) {
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

// Ends a window later, from its own loop.
inline void PostClick(HWND window, int id) {
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

// Hands every window of the dialog class that comes up on this thread (the
// program's dialogs, its message boxes, the system's file dialogs) to Take,
// once it is shown, from inside the window's own loop. Each window is handed
// over once: active again after a box of its own, it is left alone.
class DialogDriver {
 public:
  explicit DialogDriver(std::function<void(HWND window)> take) : Take(std::move(take)) {
    Current = this;
    WNDCLASSA cls = {};
    cls.lpfnWndProc = HelperProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "QvdDialogDriver";
    RegisterClassA(&cls);
    Helper = CreateWindowExA(0, cls.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             cls.hInstance, nullptr);
    Hook = SetWindowsHookExA(WH_CBT, HookProc, nullptr, GetCurrentThreadId());
  }
  ~DialogDriver() {
    UnhookWindowsHookEx(Hook);
    DestroyWindow(Helper);
    Current = nullptr;
  }
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

 private:
  // How many ticks a window may stay hidden before it is handed over anyway.
  static constexpr int MostWaits = 200;

  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam) {
    DialogDriver* self = Current;
    const HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && self != nullptr && HasWindowClass(window, "#32770") &&
        self->Waits.count(window) == 0) {
      self->Waits[window] = 0;
      // A timer fires only once the window's loop has run dry, which is
      // when a dialog is shown.
      SetTimer(self->Helper, reinterpret_cast<UINT_PTR>(window), 1, nullptr);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static LRESULT CALLBACK HelperProc(HWND helper, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogDriver* self = Current;
    if (message != WM_TIMER || self == nullptr)
      return DefWindowProcA(helper, message, wParam, lParam);
    const HWND window = reinterpret_cast<HWND>(wParam);
    if (IsWindow(window) && !IsWindowVisible(window) && ++self->Waits[window] < MostWaits) {
      return 0;  // not shown yet
    }
    KillTimer(helper, wParam);
    if (IsWindow(window)) self->Take(window);
    return 0;
  }

  static inline DialogDriver* Current = nullptr;
  std::function<void(HWND window)> Take;
  // Every window handed over (or waiting to be), with the ticks it waited.
  std::map<HWND, int> Waits;
  HWND Helper = nullptr;
  HHOOK Hook = nullptr;
};

// Answers the message boxes of the thread, in order, with the given buttons.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(std::vector<int> buttons) : Buttons(std::move(buttons)) {}
  std::vector<SeenBox> Seen;
  // Called with each box, from the box's own loop, before it is answered.
  std::function<void(HWND box)> Inspect;

 private:
  void Answer(HWND box) {
    const std::size_t index = Seen.size();
    Seen.push_back(DescribeBox(box));
    if (Inspect) Inspect(box);
    PostClick(box, index < Buttons.size() ? Buttons[index] : IDOK);
  }

  std::vector<int> Buttons;
  DialogDriver Driver{[this](HWND box) { Answer(box); }};
};

}  // namespace qvd::test
