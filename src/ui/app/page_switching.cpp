// Creating the tab strip and swapping the page shown in it.
#include "ui/app/page_switching.h"

#include <commctrl.h>

#include <memory>
#include <utility>

#include "resource_ids.h"
#include "ui/app/main_window.h"
#include "ui/app/page_tables.h"
#include "ui/framework/program.h"
#include "ui/framework/tooltips.h"

namespace qvd {

namespace {

// The tab control's own procedure, saved by CreateTabs when it installs RelayTabTips, which passes
// on to it whatever it does not answer itself.
WNDPROC TabControlProc = nullptr;

// The object of the page shown (CurrentPage is its window).
std::unique_ptr<Dialog> ShownPage;

// The tab regions' text requests reach the tab control, the tools' window;
// it hands them on to the main window, which answers every tip.
LRESULT CALLBACK RelayTabTips(HWND tabs, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFYFORMAT && reinterpret_cast<HWND>(wParam) == TooltipWindow) {
    return NFR_ANSI;  // the requests come as the main window answers them
  }
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->hwndFrom == TooltipWindow && header->code == TTN_NEEDTEXTA) {
      // Both parameters go on unchanged, so the main window fills in the very structure from which
      // the tooltip window takes its text.
      return SendMessageA(GetParent(tabs), WM_NOTIFY, wParam, lParam);
    }
  }
  return CallWindowProcA(TabControlProc, tabs, message, wParam, lParam);
}

void AddTabTip(HWND tabs, int index) {
  TOOLINFOA tool = {};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = tabs;
  // The page's template number serves as the tool's id, the same number that keys the page's tip
  // row in ControlTable.
  tool.uId = static_cast<UINT_PTR>(PageTable[index].Template);
  TabCtrl_GetItemRect(tabs, index, &tool.rect);
  tool.hinst = AppInstance;
  tool.lpszText = LPSTR_TEXTCALLBACKA;
  SendMessageA(TooltipWindow, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}
}  // namespace

HWND CreateTabs(HWND main) {
  HWND tabs = GetDlgItem(main, IDC_TABS);
  if (tabs == nullptr) return nullptr;
  for (int i = 0; i < PageCount; ++i) {
    TCITEMA item = {};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = const_cast<char*>(PageTable[i].Caption);
    item.iImage = -1;
    if (SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item)) < 0) {
      DestroyWindow(tabs);
      return nullptr;
    }
  }
  if (TooltipWindow != nullptr) {
    // Without this test a second call for the same control would save RelayTabTips as its own
    // predecessor, and it would then call itself without end.
    if (GetWindowLongPtrA(tabs, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(RelayTabTips)) {
      TabControlProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(tabs, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RelayTabTips)));
    }
    for (int i = 0; i < PageCount; ++i) AddTabTip(tabs, i);
  }
  return tabs;
}

void DestroyPage() {
  if (CurrentPage == nullptr) return;
  EnumChildWindows(CurrentPage, AddControlTips, FALSE);
  // CurrentPage is cleared before DestroyWindow, so code run by the messages of the destruction
  // finds no page. ShownPage is released last, because its object belongs to the window until that
  // is gone.
  HWND page = CurrentPage;
  CurrentPage = nullptr;
  DestroyWindow(page);
  ShownPage.reset();
}

void ShowPage(int index) {
  DestroyPage();
  PageStates* states = MainPageStates();
  if (index < 0 || index >= PageCount || MainWindow == nullptr || states == nullptr) return;
  std::unique_ptr<Dialog> shown = MakePage(index, *states);
  HWND page = shown->Create(MainWindow, PageTable[index].Template);
  if (page == nullptr) return;
  ShownPage = std::move(shown);
  CurrentPage = page;
  EnumChildWindows(page, AddControlTips, TRUE);

  RECT tabs;
  GetWindowRect(TabControl, &tabs);
  MapWindowPoints(nullptr, MainWindow, reinterpret_cast<POINT*>(&tabs), 2);
  RECT display;
  GetClientRect(TabControl, &display);
  TabCtrl_AdjustRect(TabControl, FALSE, &display);
  SetWindowPos(page, HWND_TOP, tabs.left + display.left, tabs.top + display.top, 0, 0,
               SWP_NOSIZE | SWP_SHOWWINDOW);
}

}  // namespace qvd
