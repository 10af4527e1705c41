// Shows dialog templates with sample values, for looking at the layouts:
//
//     template_viewer.exe 204          the main window with page 204 in its tab strip
//     template_viewer.exe 301          a side dialog on its own
//
// The window stays up until it is closed (or the process is ended), so that a
// screenshot can be taken.  Not a test: nothing here is checked.

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "resource_ids.h"

namespace {

HINSTANCE Self() { return GetModuleHandleA(nullptr); }

struct Sample {
  int id;
  const char* text;
};

// Texts of the kind the program writes into its value fields.
const Sample kSamples[] = {
    {IDC_DIAGNOSTICS, "WARNING: The frame rate is below 60 Hz.\r\nERROR: sample second line."},
    {IDC_PLATFORM_ORVEL_R10A, "Orvel KMT62811R10A/R10B"},
    {IDC_PLATFORM_ORVEL_R10B_2, "Orvel KMT62811R10B Rev. 2"},
    {IDC_GENERAL_NOTE,
     "NOTE: The decoding of the 62811 physical addresses depends on your particular "
     "hardware implementation. The selection of Platform Types above reflect only "
     "one of many possible implementations for each platform."},
    {IDC_REGISTER_ADDRESS, "00000046"},
    {IDC_DISPLAY_BUFFER_ADDRESS, "000D0000"},
    {IDC_CLKI_ACTUAL, " 25.175 MHz"},
    {IDC_PCLK_DIVIDE, " 1:1"},
    {IDC_PCLK_TIMING, " 25.175 MHz"},
    {IDC_MCLK_DIVIDE, " 2:1"},
    {IDC_MCLK_TIMING, " 12.587 MHz"},
    {IDC_DATA_WIDTH_NARROW, "4-bit"},
    {IDC_DATA_WIDTH_WIDE, "8-bit"},
    {IDC_HNDP_EDIT, "32"},
    {IDC_VNDP_EDIT, "2"},
    {IDC_FPLINE_START_EDIT, "16"},
    {IDC_FPFRAME_START_EDIT, "1"},
    {IDC_FRAME_RATE, " 70 Hz"},
    {IDC_PIXEL_CLOCK, " 6.000 MHz"},
    {IDC_POWER_ON_TIME, "0"},
    {IDC_POWER_OFF_TIME, "500"},
    {IDC_REGISTER_NOTE, "1 manually modified registers have been overwritten by other tabs."},
    {IDC_ABOUT_VERSION, "62811CFG Version 2.00  (Build 10)"},
    {IDC_MODREG_NAME, "REG[0Ah] Panel Type Register"},
    {IDC_MODREG_VALUE, "000000FF"},
    {IDC_MULTI_DIRECTORY, "C:\\work\\images"},
    {IDC_WINCE_MODE, "0"},
};

const char* const kComboSamples[][2] = {{"6.000", "25.175"},
                                        {"320", "640"},
                                        {"240", "480"},
                                        {"Mono STN 320x240", "Colour TFT 640x480"}};

void FillSamples(HWND dlg) {
  for (const Sample& s : kSamples)
    if (HWND w = GetDlgItem(dlg, s.id)) SetWindowTextA(w, s.text);
  const int combos[] = {IDC_CLKI, IDC_PANEL_WIDTH, IDC_PANEL_HEIGHT, IDC_PREDEFINED_PANELS};
  for (int i = 0; i < 4; ++i) {
    if (HWND w = GetDlgItem(dlg, combos[i])) {
      for (const char* t : kComboSamples[i])
        SendMessageA(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
      SendMessageA(w, CB_SETCURSEL, 0, 0);
    }
  }
  CheckDlgButton(dlg, IDC_BPP_1, BST_CHECKED);
  CheckDlgButton(dlg, IDC_PANEL_STN, BST_CHECKED);
  CheckDlgButton(dlg, IDC_MASK_FPSHIFT, BST_CHECKED);
  CheckDlgButton(dlg, IDC_MULTI_SHOW_CONF, BST_CHECKED);
  CheckDlgButton(dlg, IDC_MODREG_HEX, BST_CHECKED);
  const int bars[] = {IDC_HNDP_SLIDER, IDC_VNDP_SLIDER, IDC_FPLINE_START_SLIDER,
                      IDC_FPFRAME_START_SLIDER};
  for (int id : bars)
    if (HWND w = GetDlgItem(dlg, id)) SendMessageA(w, PBM_SETPOS, 40, 0);
  if (HWND list = GetDlgItem(dlg, IDC_REGISTER_LIST)) {
    const char* const heads[] = {"REG", "Hex", "Binary", "Decimal", "Register Name"};
    for (int c = 0; c < 5; ++c) {
      LVCOLUMNA col{};
      col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
      col.fmt = c == 3 ? LVCFMT_RIGHT : LVCFMT_LEFT;
      col.cx = c == 4 ? 200 : 60;
      col.pszText = const_cast<char*>(heads[c]);
      SendMessageA(list, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&col));
    }
    for (int r = 0; r < 32; ++r) {
      char reg[16];
      std::snprintf(reg, sizeof reg, "%02Xh   ", r);
      LVITEMA item{};
      item.mask = LVIF_TEXT;
      item.iItem = r;
      item.pszText = reg;
      SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    SendMessageA(list, LVM_SETBKCOLOR, 0, RGB(0, 255, 255));
    SendMessageA(list, LVM_SETTEXTBKCOLOR, 0, RGB(0, 255, 255));
  }
  if (HWND list = GetDlgItem(dlg, IDC_EXPORT_LIST)) {
    const char* const kinds[] = {
        "C Header File for QVD62811 HAL-Based Applications\t[appcfg.h]",
        "C Header File Defining a Map of QVD62811 Registers\t[chip.h]",
        "C Header File for QVD62811 WinCE Drivers \t\t[mode0.h]",
        "C Header File for QVD62811 Generic Drivers \t\t[qvd62811.h]",
        "Comma-Delimited File Containing Current Configuration\t[qvd62811.csv]",
        "QVD62811 Register Quick Reference\t\t\t[qvd62811.html]"};
    for (const char* k : kinds) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(k));
    SendMessageA(list, LB_SETCURSEL, 0, 0);
  }
  if (HWND list = GetDlgItem(dlg, IDC_MULTI_FILES)) {
    SendMessageA(list, LB_SETITEMHEIGHT, 0, 13);
    for (const char* f : {"[..]", "[sub]", "a.exe", "m.S9", "[-C-]"})
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f));
  }
  if (HWND pic = GetDlgItem(dlg, IDC_ABOUT_PICTURE)) {
    HANDLE bmp = LoadImageA(Self(), MAKEINTRESOURCEA(IDB_ABOUT_LOGO), IMAGE_BITMAP, 0, 0,
                            LR_CREATEDIBSECTION);
    SendMessageA(pic, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp));
  }
}

INT_PTR CALLBACK ViewerProc(HWND dlg, UINT msg, WPARAM, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      FillSamples(dlg);
      return TRUE;
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 13;
      return TRUE;
    case WM_DRAWITEM: {
      // The file lists are owner-drawn: draw their texts plainly.
      const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      if (di->itemID == static_cast<UINT>(-1)) return TRUE;
      char text[260] = {};
      SendMessageA(di->hwndItem, LB_GETTEXT, di->itemID, reinterpret_cast<LPARAM>(text));
      const bool selected = (di->itemState & ODS_SELECTED) != 0;
      SetTextColor(di->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      SetBkColor(di->hDC, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      SelectObject(di->hDC, GetStockObject(ANSI_FIXED_FONT));
      ExtTextOutA(di->hDC, di->rcItem.left + 2, di->rcItem.top, ETO_OPAQUE | ETO_CLIPPED,
                  &di->rcItem, text, lstrlenA(text), nullptr);
      return TRUE;
    }
    case WM_CLOSE:
      PostQuitMessage(0);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSA wc{};
  GetClassInfoA(nullptr, "#32770", &wc);
  wc.hInstance = Self();
  wc.lpszClassName = "62811CFG";
  wc.hIcon = LoadIconA(Self(), MAKEINTRESOURCEA(IDI_MAIN));
  RegisterClassA(&wc);

  const int id = argc > 1 ? std::atoi(argv[1]) : IDD_PAGE_GENERAL;
  HWND shown = nullptr;
  if (id >= IDD_PAGE_GENERAL && id <= IDD_PAGE_REGISTERS) {
    // The main window with the page placed in its tab strip's display area.
    HWND main = CreateDialogParamA(Self(), MAKEINTRESOURCEA(IDD_MAIN), nullptr, ViewerProc, 0);
    SetMenu(main, LoadMenuA(Self(), MAKEINTRESOURCEA(IDR_MAIN_MENU)));
    SetWindowTextA(main, "QVD62811 Configuration Utility  (Build 10)");
    HWND tabs = GetDlgItem(main, IDC_TABS);
    const char* const names[] = {"General", "Preferences", "Clocks",
                                 "Panel",   "Panel Power", "Registers"};
    for (int i = 0; i < 6; ++i) {
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<char*>(names[i]);
      SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
    }
    SendMessageA(tabs, TCM_SETCURSEL, id - IDD_PAGE_GENERAL, 0);
    HWND page = CreateDialogParamA(Self(), MAKEINTRESOURCEA(id), main, ViewerProc, 0);
    RECT tab, display;
    GetWindowRect(tabs, &tab);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&tab), 2);
    GetClientRect(tabs, &display);
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    SetWindowPos(page, HWND_TOP, tab.left + display.left, tab.top + display.top, 0, 0,
                 SWP_NOSIZE | SWP_SHOWWINDOW);
    SetWindowPos(main, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    shown = main;
  } else if (id == IDD_EXPORT_SAVEAS_CHILD) {
    HWND host = CreateWindowExA(0, "#32770", "Export As (child template)", WS_POPUP | WS_CAPTION, 0,
                                0, 460, 90, nullptr, nullptr, Self(), nullptr);
    CreateDialogParamA(Self(), MAKEINTRESOURCEA(id), host, ViewerProc, 0);
    shown = host;
  } else {
    shown = CreateDialogParamA(Self(), MAKEINTRESOURCEA(id), nullptr, ViewerProc, 0);
    if (shown && id != IDD_MAIN)
      SetWindowPos(shown, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  if (!shown) {
    std::fprintf(stderr, "template %d could not be created\n", id);
    return 1;
  }
  ShowWindow(shown, SW_SHOW);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
