// The one tooltip window and the tips of every control.
#include "ui/framework/tooltips.h"

#include "resource_ids.h"
#include "ui/framework/control_table.h"
#include "ui/framework/diagnostics.h"
#include "ui/framework/program.h"
#include "ui/framework/temp_buffer.h"

namespace qvd {

namespace {
constexpr int TipWidth = 300;
constexpr int DiagnosticsTipWidth = 600;

// Static controls let the mouse through; this one answers hit tests so
// that its tip can appear. The previous procedure is in the user data.
LRESULT CALLBACK StaticHitTest(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(control, GWLP_USERDATA));
  if (message == WM_NCHITTEST) return HTCLIENT;
  if (previous == nullptr) return DefWindowProcA(control, message, wParam, lParam);
  return CallWindowProcA(previous, control, message, wParam, lParam);
}

}  // namespace

HWND CreateTooltipWindow(HWND owner) {
  HWND tooltip = CreateWindowExA(
      0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, AppInstance, nullptr);
  if (tooltip == nullptr) return nullptr;
  SetWindowPos(tooltip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetTooltipDelay(tooltip, 250);
  return tooltip;
}

void SetTooltipDelay(HWND tooltip, int milliseconds) {
  SendMessageA(tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(30000, 0));
  SendMessageA(tooltip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(milliseconds, 0));
  SendMessageA(tooltip, TTM_SETDELAYTIME, TTDT_RESHOW, MAKELPARAM(milliseconds / 5, 0));
  SendMessageA(tooltip, TTM_SETMAXTIPWIDTH, 0, TipWidth);
}

BOOL CALLBACK AddControlTips(HWND control, LPARAM add) {
  if (TooltipWindow == nullptr) return FALSE;
  const int id = static_cast<short>(GetDlgCtrlID(control));
  if (id < 100) return TRUE;
  if (HasWindowClass(control, "STATIC")) {
    if (FindControlRow(static_cast<std::uint32_t>(id)) == nullptr) return TRUE;
    if (add) {
      if (GetWindowLongPtrA(control, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(StaticHitTest)) {
        const LONG_PTR previous =
            SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StaticHitTest));
        SetWindowLongPtrA(control, GWLP_USERDATA, previous);
      }
    } else if (GetWindowLongPtrA(control, GWLP_WNDPROC) ==
               reinterpret_cast<LONG_PTR>(StaticHitTest)) {
      SetWindowLongPtrA(control, GWLP_WNDPROC, GetWindowLongPtrA(control, GWLP_USERDATA));
    }
  }
  TOOLINFOA tool = {};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = MainWindow;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.hinst = AppInstance;
  tool.lpszText = LPSTR_TEXTCALLBACKA;
  SendMessageA(TooltipWindow, add ? TTM_ADDTOOLA : TTM_DELTOOLA, 0,
               reinterpret_cast<LPARAM>(&tool));
  return TRUE;
}

void GetTipText(NMTTDISPINFOA* request) {
  request->lpszText = request->szText;
  request->szText[0] = '\0';
  request->hinst = nullptr;
  if (!TooltipsEnabled) return;
  HWND window = nullptr;
  std::uint32_t id = 0;
  if (request->uFlags & TTF_IDISHWND) {
    window = reinterpret_cast<HWND>(request->hdr.idFrom);
    id = static_cast<std::uint32_t>(GetDlgCtrlID(window));
  } else {
    id = static_cast<std::uint32_t>(request->hdr.idFrom);
  }
  SendMessageA(request->hdr.hwndFrom, TTM_SETMAXTIPWIDTH, 0,
               id == IDC_DIAGNOSTICS ? DiagnosticsTipWidth : TipWidth);
  // The page shown may answer for a control of its own (the Registers page
  // describes the line under the mouse): it gets the request first, as
  // WM_NOTIFY with the control's identifier, and a result of TRUE means it
  // has put its text in the request.
  if (CurrentPage != nullptr &&
      SendMessageA(CurrentPage, WM_NOTIFY, id, reinterpret_cast<LPARAM>(request)) == TRUE) {
    return;
  }
  ConfigContext& config = Config();
  const char* help = config.GetSettingHelp(id);
  if (help[0] == '\0' && window != nullptr) {
    HWND parent = GetParent(window);
    if (parent != nullptr && HasWindowClass(parent, "COMBOBOX")) {
      help = config.GetSettingHelp(static_cast<std::uint32_t>(GetDlgCtrlID(parent)));
    }
  }
  if (help[0] != '\0') {
    request->lpszText = const_cast<char*>(help);
    return;
  }
  const ControlDesc* row = FindControlRow(id);
  if (row == nullptr || row->TipText == nullptr) return;
  request->lpszText = row->TipText == LastDiagnosticsText
                          ? LastDiagnosticsText
                          : const_cast<char*>(FillControllerNumber(row->TipText));
}

}  // namespace qvd
