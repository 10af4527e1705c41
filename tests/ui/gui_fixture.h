// A live main window for each test, driven in-process with messages, and a
// helper that answers the program's message boxes.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/config_context.h"
#include "ui/app/main_window.h"
#include "ui/app/page_switching.h"
#include "ui/framework/diagnostics.h"
#include "ui/framework/program.h"

namespace qvd::test {

// Wine with unmanaged windows: once the process's first X window is gone, a
// later file dialog may fail on it (BadWindow) and end the program. A 1 x 1
// window off the screen, made before any test and kept for the whole run,
// is that first window.
inline const HWND FirstWindow =
    CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "STATIC", "", WS_POPUP | WS_VISIBLE,
                    -20, -20, 1, 1, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);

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
    ASSERT_TRUE(CreateMainWindow(SW_SHOWNORMAL));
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
  if (HasWindowClass(child, "STATIC") && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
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
  } icons[] = {{IDI_ASTERISK, "information"}, {IDI_EXCLAMATION, "warning"},
               {IDI_HAND, "error"}, {IDI_QUESTION, "question"}};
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

// Answers the message boxes of the thread, in order, with the given buttons.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(std::vector<int> buttons) : Buttons(std::move(buttons)) {
    Current = this;
    WNDCLASSA cls = {};
    cls.lpfnWndProc = HelperProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "QvdBoxAnswerer";
    RegisterClassA(&cls);
    Helper = CreateWindowExA(0, cls.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             cls.hInstance, nullptr);
    Hook = SetWindowsHookExA(WH_CBT, HookProc, nullptr, GetCurrentThreadId());
  }
  ~BoxAnswerer() {
    UnhookWindowsHookEx(Hook);
    DestroyWindow(Helper);
    Current = nullptr;
  }
  std::vector<SeenBox> Seen;
  // Called with each box, from the box's own loop, before it is answered.
  std::function<void(HWND box)> Inspect;

 private:
  static constexpr UINT AnswerMessage = WM_APP + 7;

  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam) {
    BoxAnswerer* self = Current;
    if (code == HCBT_ACTIVATE && self != nullptr && HasWindowClass(reinterpret_cast<HWND>(wParam), "#32770")) {
      // Answer from the box's own loop, once it has been placed.
      PostMessageA(self->Helper, AnswerMessage, wParam, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static LRESULT CALLBACK HelperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    BoxAnswerer* self = Current;
    if (message != AnswerMessage || self == nullptr) {
      return DefWindowProcA(window, message, wParam, lParam);
    }
    HWND box = reinterpret_cast<HWND>(wParam);
    if (!IsWindow(box)) return 0;
    // A dialog box is shown once its loop first runs dry: answer it then.
    if (!IsWindowVisible(box) && lParam < 1000) {
      PostMessageA(window, AnswerMessage, wParam, lParam + 1);
      return 0;
    }
    SeenBox seen;
    seen.Title = WindowText(box);
    char text[4096] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    seen.Text = text;
    GetWindowRect(box, &seen.Rect);
    seen.Owner = GetWindow(box, GW_OWNER);
    seen.Icon = BoxIcon(box);
    seen.DefaultButton = DefaultButtonOf(box);
    const std::size_t index = self->Seen.size();
    self->Seen.push_back(seen);
    if (self->Inspect) self->Inspect(box);
    const int button = index < self->Buttons.size() ? self->Buttons[index] : IDOK;
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    return 0;
  }

  static inline BoxAnswerer* Current = nullptr;
  std::vector<int> Buttons;
  HWND Helper = nullptr;
  HHOOK Hook = nullptr;
};

}  // namespace qvd::test
