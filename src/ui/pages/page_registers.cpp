// The Registers page: the 32 register bytes in a list, each opened in the
// Modify Register dialog by Enter or a double click, with the rows the user
// set by hand marked, explained in their tips and counted when lost.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "model/register_table.h"
#include "pagedesc/registers_desc.h"
#include "resource_ids.h"
#include "ui/framework/colours.h"
#include "ui/framework/diagnostics.h"
#include "ui/framework/dialog.h"
#include "ui/framework/program.h"
#include "ui/framework/temp_buffer.h"
#include "ui/pages/pages.h"
#include "ui/pages/register_rows.h"

namespace qvd {

namespace {

constexpr int RowTipSize = 4096;

constexpr int ListColumnCount = static_cast<int>(std::size(RegisterColumns));

// The list's property that leads its watch on the pointer to the page.
constexpr char PageProperty[] = "qvd.RegistersPage";

HWND List(HWND page) { return GetDlgItem(page, IDC_REGISTER_LIST); }

void SetItemText(HWND list, int row, int column, const char* text) {
  LVITEMA item = {};
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text);
  SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

// The five texts of a row from the register number its item carries.
void SetRowTexts(HWND list, const RegistersPageState& state, int row) {
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (row < 0 || row >= RegisterRowCount ||
      !SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) {
    return;
  }
  const int number = static_cast<int>(item.lParam);
  const unsigned value = Config().GetRegister(number, row);
  char text[40];
  std::snprintf(text, sizeof text, "%02Xh%s", static_cast<unsigned>(number),
                RowMarkers[static_cast<int>(state.Rows[row].State)]);
  SetItemText(list, row, 0, text);
  std::snprintf(text, sizeof text, "%02Xh", value);
  SetItemText(list, row, 1, text);
  for (int bit = 0; bit < 8; ++bit) text[bit] = (value >> (7 - bit)) & 1 ? '1' : '0';
  text[8] = 'b';
  text[9] = '\0';
  SetItemText(list, row, 2, text);
  std::snprintf(text, sizeof text, "%10u", value);
  SetItemText(list, row, 3, text);
  SetItemText(list, row, 4, GetRegisterName(number));
}

void SetUpList(HWND list) {
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
               LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE);
  SendMessageA(list, LVM_SETBKCOLOR, 0, RegisterListColour);
  SendMessageA(list, LVM_SETTEXTBKCOLOR, 0, RegisterListColour);
  for (int column = 0; column < ListColumnCount; ++column) {
    LVCOLUMNA desc = {};
    desc.mask = LVCF_FMT | LVCF_TEXT | LVCF_SUBITEM;
    desc.fmt = RegisterColumns[column].Align == ColumnAlign::Right ? LVCFMT_RIGHT : LVCFMT_LEFT;
    desc.pszText = const_cast<char*>(RegisterColumns[column].Heading);
    desc.iSubItem = column;
    SendMessageA(list, LVM_INSERTCOLUMNA, column, reinterpret_cast<LPARAM>(&desc));
  }
}

void FillList(HWND list, RegistersPageState& state) {
  ConfigContext& config = Config();
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  int number = 0;
  for (int row = 0; row < RegisterRowCount && config.GetRegisterNumber(row, &number); ++row) {
    RefreshRegisterBaseline(config, state, row, number);
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = number;
    const int at =
        static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    SetRowTexts(list, state, at);
  }
  for (int column = 0; column < ListColumnCount; ++column) {
    SendMessageA(list, LVM_SETCOLUMNWIDTH, column, LVSCW_AUTOSIZE);
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// Counts the rows set by hand and lost; shown once, ahead of the checks.
void UpdateNote(const RegistersPageState& state) {
  const std::string note = OverwrittenRegistersNote(state);
  constexpr unsigned flags = DIAG_UPDATE | DIAG_TRANSIENT;
  if (note.empty()) WriteDiagnostics(IDC_REGISTER_LIST, flags, nullptr);
  else WriteDiagnostics(IDC_REGISTER_LIST, flags, "%s", note.c_str());
}

// The tip of a list row (RegisterRowTip), in a TempBuffer.
const char* RegisterRowNotes(const RegistersPageState& state, int row) {
  char* text = TempBuffer(RowTipSize);
  std::snprintf(text, RowTipSize, "%s", RegisterRowTip(Config(), state, row).c_str());
  return text;
}

// The list's hot item; a list that keeps none (no hot tracking on some
// systems) is asked which line lies under the pointer.
int RowUnderPointer(HWND list) {
  const int hot = static_cast<int>(SendMessageA(list, LVM_GETHOTITEM, 0, 0));
  if (hot >= 0) return hot;
  LVHITTESTINFO hit = {};
  if (!GetCursorPos(&hit.pt) || !ScreenToClient(list, &hit.pt)) return -1;
  const int row =
      static_cast<int>(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  return (hit.flags & LVHT_ONITEM) != 0 ? row : -1;
}

int SelectionMark(HWND page) {
  return static_cast<int>(SendMessageA(List(page), LVM_GETSELECTIONMARK, 0, 0));
}

class RegistersPage : public Dialog {
 public:
  explicit RegistersPage(RegistersPageState& state) : State(state) {}

 private:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnInitDialog() override;
  INT_PTR OnListNotify(WPARAM control, NMHDR* header);
  INT_PTR OnColourStatic(HDC dc, HWND control) override;
  void PointerOnRow(int row);
  void OpenEditor(int row);
  static LRESULT CALLBACK WatchListPointer(HWND list, UINT message, WPARAM wParam, LPARAM lParam);

  RegistersPageState& State;
  // The row the pointer rested on last in this visit; a new one hides the
  // tip shown.
  int LastHotRow = -1;
  // The list's own procedure, under the watch on the pointer's moves.
  WNDPROC ListProcedure = nullptr;
};

// The pointer is on row (-1: none): the tip shown is hidden when the row
// is new, so that the next tip is asked for afresh.
void RegistersPage::PointerOnRow(int row) {
  if (row == LastHotRow) return;
  LastHotRow = row;
  if (TooltipWindow != nullptr) SendMessageA(TooltipWindow, TTM_POP, 0, 0);
}

// Lists that keep no hot item send no hot-tracking notification either; the
// pointer's moves over the list tell the same. The list's PageProperty
// leads to the page, until the list's last message.
LRESULT CALLBACK RegistersPage::WatchListPointer(HWND list, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  auto* page = static_cast<RegistersPage*>(GetPropA(list, PageProperty));
  if (page == nullptr || page->ListProcedure == nullptr) {
    return DefWindowProcA(list, message, wParam, lParam);
  }
  const WNDPROC procedure = page->ListProcedure;
  if (message == WM_MOUSEMOVE) {
    LVHITTESTINFO hit = {};
    hit.pt.x = static_cast<short>(LOWORD(lParam));
    hit.pt.y = static_cast<short>(HIWORD(lParam));
    const int row =
        static_cast<int>(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    page->PointerOnRow((hit.flags & LVHT_ONITEM) != 0 ? row : -1);
  } else if (message == WM_NCDESTROY) {
    RemovePropA(list, PageProperty);
  }
  return CallWindowProcA(procedure, list, message, wParam, lParam);
}

void RegistersPage::OpenEditor(int row) {
  if (row < 0) return;
  if (RunRegisterEditor(Window, State, row) != IDOK) return;
  SetRowTexts(List(Window), State, row);
  UpdateNote(State);
}

INT_PTR RegistersPage::OnInitDialog() {
  ReconcileRegisterRows(Config(), State);
  LastHotRow = -1;
  HWND list = List(Window);
  SetPropA(list, PageProperty, this);
  const auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchListPointer)));
  if (previous != WatchListPointer) ListProcedure = previous;
  SetUpList(list);
  FillList(list, State);
  UpdateNote(State);
  return TRUE;  // the dialog manager sets the default focus
}

INT_PTR RegistersPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY:
    case MSG_LIST_RETURN:  // Enter in the list, seen by the main window
      return OnListNotify(wParam, reinterpret_cast<NMHDR*>(lParam));
    default:
      return Dialog::OnMessage(message, wParam, lParam);
  }
}

INT_PTR RegistersPage::OnListNotify(WPARAM control, NMHDR* header) {
  if (header == nullptr) return FALSE;
  if (control == IDC_REGISTER_LIST && header->code == TTN_GETDISPINFOA) {
    // The framework hands on the tip request of the list's tool (identified
    // by the list's window) with the list's identifier as first parameter.
    SetResult(TRUE);  // the framework's sign that the page has answered
    auto* request = reinterpret_cast<NMTTDISPINFOA*>(header);
    request->lpszText = const_cast<char*>(RegisterRowNotes(State, RowUnderPointer(List(Window))));
    return TRUE;
  }
  if (header->idFrom != IDC_REGISTER_LIST) return FALSE;
  switch (header->code) {
    case LVN_HOTTRACK:
      PointerOnRow(reinterpret_cast<NMLISTVIEW*>(header)->iItem);
      SetResult(0);  // the list goes on tracking
      return TRUE;
    case NM_DBLCLK:
      OpenEditor(reinterpret_cast<NMITEMACTIVATE*>(header)->iItem);
      return TRUE;
    case NM_RETURN:
      OpenEditor(SelectionMark(Window));
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR RegistersPage::OnColourStatic(HDC dc, HWND control) {
  const int id = GetDlgCtrlID(control);
  if (id != IDC_REGISTER_HINT && id != IDC_REGISTER_NOTE) return FALSE;
  return ColouredStaticText(dc, id == IDC_REGISTER_HINT ? NoteTextColour : CautionTextColour);
}

}  // namespace

std::unique_ptr<Dialog> MakeRegistersPage(RegistersPageState& state) {
  return std::make_unique<RegistersPage>(state);
}

}  // namespace qvd
