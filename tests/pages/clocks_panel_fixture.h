// A live main window showing one settings page, and the few ways the tests
// of the Clocks and Panel pages read and drive its controls.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui_fixture.h"

namespace qvd::test {

class LivePageTest : public MainWindowTest {
 protected:
  explicit LivePageTest(int tab) : Tab(tab) {}

  void SetUp() override {
    MainWindowTest::SetUp();
    ShowTab();
  }
  // The page of the tab built anew from the configuration as it stands.
  void ShowTab() const {
    DestroyPage();
    Pump();
    ShowPage(Tab);
    ASSERT_NE(CurrentPage, nullptr);
  }
  // The page built anew on the start-up configuration changed by setup,
  // with the Diagnostics box emptied.
  void Rebuild(const std::function<void(ConfigContext&)>& setup) {
    DestroyPage();
    Pump();
    const ConfigContext fresh;
    Config->Record = fresh.Record;
    Config->Format2Requested = false;
    setup(*Config);
    // As the main window starts: frame rate and line byte count derived.
    Config->RecomputeFrameRate();
    Config->UpdateLineByteCount();
    WriteDiagnostics(1102, DIAG_FORCE, nullptr);
    ShowTab();
  }

  static HWND Item(int control) { return GetDlgItem(CurrentPage, control); }
  static std::string Text(int control) { return WindowText(Item(control)); }
  static std::vector<std::string> Items(int control) {
    std::vector<std::string> items;
    const int count = static_cast<int>(SendMessageA(Item(control), CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char item[128] = "";
      SendMessageA(Item(control), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
      items.push_back(item);
    }
    return items;
  }
  static std::string Selected(int control) {
    const LRESULT selected = SendMessageA(Item(control), CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR) return "(none)";
    char item[128] = "";
    SendMessageA(Item(control), CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(item));
    return item;
  }
  // The notification the control sends its page.
  static void Notify(int control, int code) {
    // The user works in this program (a window of an earlier test may have
    // sent its late deactivation meanwhile).
    AppActive = true;
    SendMessageA(CurrentPage, WM_COMMAND, MAKEWPARAM(control, code),
                 reinterpret_cast<LPARAM>(Item(control)));
    Pump();
  }
  // Text typed into an edit or the edit part of a combo box (no list item
  // selected), then the field left.
  static void Type(int control, const char* text) {
    const bool combo = HasWindowClass(Item(control), "COMBOBOX");
    if (combo) SendMessageA(Item(control), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowTextA(Item(control), text);
    Notify(control, combo ? CBN_KILLFOCUS : EN_KILLFOCUS);
  }
  static void Choose(int control, int item, int code) {
    SendMessageA(Item(control), CB_SETCURSEL, item, 0);
    Notify(control, code);
  }
  static void Click(int control) {
    AppActive = true;
    SendMessageA(Item(control), BM_CLICK, 0, 0);
    Pump();
  }

  const int Tab;
};

}  // namespace qvd::test
