// Used by tests/ui/launcher_test.sh: whether every label of the dialog
// templates shows whole in the fonts of the Wine prefix it runs in. Each
// template is made as the program makes it (hidden), and the text of each
// static label, as the template writes it, is measured in the label's own
// font against the label's size: one line for a label one line high, else
// wrapped at its width. Prints each label that is cut, the face the
// dialogs' font came to and whether Wine's theme is on for this user
// ("theme: on" or "theme: off", as uxtheme has it); the exit status is 0 when
// no label is cut, else 1.
// Usage: label_fit_probe
#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>

#include <cstdio>

#include "resource_ids.h"

namespace {

struct Probe {
  int Template;
  int Labels = 0;
  int Cut = 0;
};

INT_PTR CALLBACK Quiet(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

bool IsTextLabel(HWND control) {
  char cls[32] = "";
  GetClassNameA(control, cls, sizeof cls);
  if (lstrcmpiA(cls, "Static") != 0) return false;
  switch (GetWindowLongA(control, GWL_STYLE) & SS_TYPEMASK) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
      return true;
    default:
      return false;
  }
}

BOOL CALLBACK MeasureLabel(HWND control, LPARAM lParam) {
  auto* probe = reinterpret_cast<Probe*>(lParam);
  char text[1024] = "";
  if (!IsTextLabel(control) || GetWindowTextA(control, text, sizeof text) == 0) return TRUE;
  ++probe->Labels;
  RECT room;
  GetClientRect(control, &room);
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  UINT format = DT_CALCRECT | DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
  const bool oneLine = room.bottom < 2 * metrics.tmHeight ||
                       (style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP ||
                       (style & SS_TYPEMASK) == SS_SIMPLE;
  RECT needed = {0, 0, room.right, 0};
  DrawTextA(dc, text, -1, &needed, format | (oneLine ? DT_SINGLELINE : DT_WORDBREAK));
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  if (needed.right > room.right || needed.bottom > room.bottom) {
    ++probe->Cut;
    std::printf("template %d: \"%s\" needs %ldx%ld px, has %ldx%ld\n", probe->Template, text,
                needed.right, needed.bottom, room.right, room.bottom);
  }
  return TRUE;
}

// The face that the dialogs' font (the templates' FONT) came to.
void PrintDialogFace(HWND dialog) {
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
  char face[LF_FACESIZE] = "";
  GetTextFaceA(dc, sizeof face, face);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  std::printf("dialog font: %s\n", face);
}

}  // namespace

int main() {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  const HINSTANCE self = GetModuleHandleA(nullptr);
  // The pages are children: they stand in a hidden window of their own.
  HWND host =
      CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, self, nullptr);
  const int templates[] = {IDD_PAGE_GENERAL,
                           IDD_PAGE_PREFERENCES,
                           IDD_PAGE_CLOCKS,
                           IDD_PAGE_PANEL,
                           IDD_PAGE_PANEL_POWER,
                           IDD_PAGE_REGISTERS,
                           IDD_CONFIGURE_MULTIPLE,
                           IDD_MODIFY_REGISTER,
                           IDD_ABOUT,
                           IDD_EXPORT,
                           IDD_EXPORT_SAVEAS_CHILD,
                           IDD_WINCE_OPTIONS};
  int labels = 0;
  int cut = 0;
  bool faceShown = false;
  for (const int id : templates) {
    HWND dialog = CreateDialogParamA(self, MAKEINTRESOURCEA(id), host, Quiet, 0);
    if (dialog == nullptr) {
      std::printf("template %d could not be made\n", id);
      return 1;
    }
    if (!faceShown) {
      PrintDialogFace(dialog);
      faceShown = true;
    }
    Probe probe{id};
    EnumChildWindows(dialog, MeasureLabel, reinterpret_cast<LPARAM>(&probe));
    labels += probe.Labels;
    cut += probe.Cut;
    DestroyWindow(dialog);
  }
  DestroyWindow(host);
  std::printf("theme: %s\n", IsThemeActive() ? "on" : "off");
  std::printf("%d of %d labels cut\n", cut, labels);
  return labels > 0 && cut == 0 ? 0 : 1;
}
