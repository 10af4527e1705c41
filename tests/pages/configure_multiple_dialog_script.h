// Drives the modal dialogs and message boxes a command opens, from inside
// their own loops: every window of the dialog class that comes up is handed,
// in order, to the next step of a script, which inspects it and ends it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gui_fixture.h"

namespace qvd::test {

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

inline std::string ItemText(HWND window, int id) { return WindowText(GetDlgItem(window, id)); }

inline std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[1024] = "";
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}

// A step of a script; it must end the window it is given (PostClick).
using Step = std::function<void(HWND window)>;

// Answers a message box or closes a dialog with its default choice.
inline void PressOk(HWND window) {
  PostClick(window, GetDlgItem(window, IDOK) != nullptr ? IDOK : IDCANCEL);
}

class DialogScript {
 public:
  explicit DialogScript(std::vector<Step> steps) : Steps(std::move(steps)) {
    Current = this;
    WNDCLASSA cls = {};
    cls.lpfnWndProc = HelperProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "QvdDialogScript";
    RegisterClassA(&cls);
    Helper = CreateWindowExA(0, cls.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             cls.hInstance, nullptr);
    Hook = SetWindowsHookExA(WH_CBT, HookProc, nullptr, GetCurrentThreadId());
  }
  ~DialogScript() {
    UnhookWindowsHookEx(Hook);
    DestroyWindow(Helper);
    Current = nullptr;
  }
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // Every window handed to a step (or, past the script, closed), in order.
  std::vector<SeenBox> Seen;
  std::size_t StepsRun() const { return Next; }

 private:
  static constexpr UINT HandleMessage = WM_APP + 9;

  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam) {
    DialogScript* self = Current;
    const HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && self != nullptr && HasWindowClass(window, "#32770") &&
        !self->Known(window)) {
      self->Handled.push_back(window);
      PostMessageA(self->Helper, HandleMessage, wParam, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  bool Known(HWND window) const {
    for (HWND handled : Handled)
      if (handled == window) return true;
    return false;
  }

  static LRESULT CALLBACK HelperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogScript* self = Current;
    if (message == WM_TIMER && self != nullptr) {
      // Timers come only when the queue has run dry: the dialog is shown then.
      KillTimer(window, wParam);
      PostMessageA(window, HandleMessage, wParam, 1000);
      return 0;
    }
    if (message != HandleMessage || self == nullptr)
      return DefWindowProcA(window, message, wParam, lParam);
    HWND box = reinterpret_cast<HWND>(wParam);
    if (!IsWindow(box)) return 0;
    // A dialog is shown once its loop first runs dry: take it then.
    if (!IsWindowVisible(box) && lParam < 1000) {
      SetTimer(window, wParam, 1, nullptr);
      return 0;
    }
    SeenBox seen;
    seen.Title = WindowText(box);
    char text[8192] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    seen.Text = text;
    seen.Owner = GetWindow(box, GW_OWNER);
    seen.Icon = BoxIcon(box);
    self->Seen.push_back(seen);
    if (self->Next < self->Steps.size()) {
      Step step = self->Steps[self->Next++];
      step(box);
    } else {
      ADD_FAILURE() << "a window the script does not expect: " << seen.Title << " / " << seen.Text;
      PressOk(box);
    }
    return 0;
  }

  static inline DialogScript* Current = nullptr;
  std::vector<Step> Steps;
  std::size_t Next = 0;
  std::vector<HWND> Handled;
  HWND Helper = nullptr;
  HHOOK Hook = nullptr;
};

// A folder of its own under the system's temporary folder, removed afterwards.
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* name) {
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    Path = std::string(temp) + name + "_" + std::to_string(GetCurrentProcessId());
    std::filesystem::remove_all(Path);
    std::filesystem::create_directories(Path);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  std::string operator/(const std::string& name) const { return Path + "\\" + name; }
  std::string Path;
};

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qvd::test
