// The Registers page and the Modify Register dialog, driven in-process.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "ui/pages/register_rows.h"

namespace qvd::test {
namespace {

constexpr int RegistersTab = 5;
constexpr int ListId = 1701;
constexpr int ValueField = 2102;
constexpr int DecimalButton = 2103;
constexpr int HexButton = 2104;

// What one opening of the Modify Register dialog showed.
struct SeenEditor {
  std::string Title;
  std::string Name;
  std::string Value;
  int Limit = 0;
  bool HexChecked = false;
  bool DecimalChecked = false;
};

// Runs a step inside each Modify Register dialog as it opens (from the
// dialog's own loop) and answers the message boxes shown meanwhile with OK.
// A step that leaves the dialog open gets it cancelled.
class EditorDriver {
 public:
  explicit EditorDriver(std::vector<std::function<void(HWND)>> steps) : Steps(std::move(steps)) {}
  std::vector<SeenEditor> Editors;
  // The message boxes seen while the dialog was open.
  std::vector<SeenBox> Messages;

 private:
  void Take(HWND box) {
    const std::string title = WindowText(box);
    if (title.rfind("Modify register", 0) != 0) {
      Messages.push_back(DescribeBox(box));
      PostClick(box, IDOK);
      return;
    }
    SeenEditor seen;
    seen.Title = title;
    seen.Name = WindowText(GetDlgItem(box, 2101));
    seen.Value = WindowText(GetDlgItem(box, ValueField));
    seen.Limit = static_cast<int>(SendDlgItemMessageA(box, ValueField, EM_GETLIMITTEXT, 0, 0));
    seen.HexChecked = IsDlgButtonChecked(box, HexButton) == BST_CHECKED;
    seen.DecimalChecked = IsDlgButtonChecked(box, DecimalButton) == BST_CHECKED;
    const std::size_t index = Editors.size();
    Editors.push_back(seen);
    if (index < Steps.size()) Steps[index](box);
    if (IsWindow(box)) PostClick(box, IDCANCEL);
  }

  std::vector<std::function<void(HWND)>> Steps;
  DialogDriver Driver{[this](HWND box) { Take(box); }};
};

// Editor steps.
void Type(HWND editor, const char* text) { SetDlgItemTextA(editor, ValueField, text); }
void Choose(HWND editor, int radio) { SendDlgItemMessageA(editor, radio, BM_CLICK, 0, 0); }
std::function<void(HWND)> Enter(const char* text) {
  return [text](HWND editor) {
    Type(editor, text);
    Click(editor, IDOK);
  };
}
std::function<void(HWND)> PressOk() {
  return [](HWND editor) { Click(editor, IDOK); };
}

std::string StartOfTip(const std::string& tip, std::size_t length) { return tip.substr(0, length); }

class RegistersPageTest : public MainWindowTest {
 protected:
  static HWND List() { return GetDlgItem(CurrentPage, ListId); }

  static std::string Cell(int row, int column) {
    char text[256] = "";
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(List(), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text;
  }

  // The tip the framework gets for the list while the pointer rests on row.
  static std::string RowTip(int row) {
    SendMessageA(List(), LVM_SETHOTITEM, row, 0);
    NMTTDISPINFOA request = {};
    request.hdr.hwndFrom = TooltipWindow;
    request.hdr.idFrom = reinterpret_cast<UINT_PTR>(List());
    request.hdr.code = TTN_NEEDTEXTA;
    request.uFlags = TTF_IDISHWND;
    SendMessageA(MainWindow, WM_NOTIFY, request.hdr.idFrom, reinterpret_cast<LPARAM>(&request));
    return request.lpszText != nullptr ? request.lpszText : "";
  }

  // The Enter key in the list with row as its selection mark (-1: none).
  static void PressEnter(int row) {
    HWND list = List();
    SetFocus(list);
    SendMessageA(list, LVM_SETSELECTIONMARK, 0, row);
    PostMessageA(list, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageA(list, WM_KEYUP, VK_RETURN, 0xC01C0001);
    Pump();
  }

  // The main window's Enter command while the list has the focus.
  static void MainWindowEnter(int row) {
    HWND list = List();
    SetFocus(list);
    SendMessageA(list, LVM_SETSELECTIONMARK, 0, row);
    SendMessageA(MainWindow, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    Pump();
  }

  // A double click on the row's line.
  static void DoubleClick(int row) {
    HWND list = List();
    SendMessageA(list, LVM_ENSUREVISIBLE, row, FALSE);
    RECT line = {};
    line.left = LVIR_BOUNDS;
    SendMessageA(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&line));
    const LPARAM at = MAKELPARAM(line.left + 8, (line.top + line.bottom) / 2);
    SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageA(list, WM_LBUTTONUP, 0, at);
    Pump();
  }

  // What the list says of a double click beside every line.
  static void DoubleClickNowhere() {
    NMITEMACTIVATE click = {};
    click.hdr = {List(), ListId, static_cast<UINT>(NM_DBLCLK)};
    click.iItem = -1;
    SendMessageA(CurrentPage, WM_NOTIFY, ListId, reinterpret_cast<LPARAM>(&click));
    Pump();
  }

  // The list's own return notification, with row as its selection mark.
  static void ListReturn(int row) {
    SendMessageA(List(), LVM_SETSELECTIONMARK, 0, row);
    NMHDR header = {List(), ListId, static_cast<UINT>(NM_RETURN)};
    SendMessageA(CurrentPage, WM_NOTIFY, ListId, reinterpret_cast<LPARAM>(&header));
    Pump();
  }

  // Leaves the page and comes back after changes made elsewhere.
  static void Revisit(const std::function<void()>& elsewhere) {
    ClickTab(3);
    elsewhere();
    ClickTab(RegistersTab);
  }

  static std::string ModifiedTip(int reg, unsigned baseline) {
    char tail[256];
    std::snprintf(tail, sizeof tail,
                  "\n__________________________________________________"
                  "\n[ * ]  You modified this register manually.  This register's \n"
                  "  value would be %08Xh if it was not modified.",
                  baseline);
    return std::string(TheConfig().GetRegisterBreakdown(reg)) + tail;
  }

  static std::string OverwrittenTip(int reg, unsigned manual) {
    char tail[256];
    std::snprintf(tail, sizeof tail,
                  "\n__________________________________________________"
                  "\n[ ! ]  You had previously modified this register manually to\n"
                  "  %08Xh, however, when you switched tabs, your\n"
                  "  modification was overwritten.",
                  manual);
    return std::string(TheConfig().GetRegisterBreakdown(reg)) + tail;
  }

  static ConfigContext& TheConfig() { return qvd::Config(); }
};

// The note leads the box; whatever the checks add follows on its own lines.
void ExpectNoteLeads(const std::string& box, const std::string& note) {
  ASSERT_GE(box.size(), note.size()) << box;
  EXPECT_EQ(box.substr(0, note.size()), note);
  if (box.size() > note.size()) {
    EXPECT_EQ(box.substr(note.size(), 2), "\r\n");
  }
}

TEST_F(RegistersPageTest, FreshPageListsEveryRegisterUnmarkedInFourForms) {
  Config->SetRegister(0x0A, 0xA5, -1);
  Config->SetRegister(0x1F, 0xFF, -1);
  ClickTab(RegistersTab);
  ASSERT_NE(CurrentPage, nullptr);
  HWND list = List();
  ASSERT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 32);

  const struct {
    int Row;
    const char* Cells[5];
  } rows[] = {
      {0x00, {"00h   ", "00h", "00000000b", "         0", "Revision Code Register"}},
      {0x01, {"01h   ", "04h", "00000100b", "         4", "Mode Register 0 Register"}},
      {0x04, {"04h   ", "27h", "00100111b", "        39", "Horizontal Panel Size Register"}},
      {0x0A, {"0Ah   ", "A5h", "10100101b", "       165", "Vertical Non-Display Period Register"}},
      {0x13, {"13h   ", "FFh", "11111111b", "       255", "Screen 1 Vertical Size Register (LSB)"}},
      {0x1B, {"1Bh   ", "00h", "00000000b", "         0", "PivotScan Mode Register"}},
      {0x1F, {"1Fh   ", "FFh", "11111111b", "       255", "Not Used"}},
  };
  for (const auto& row : rows) {
    for (int column = 0; column < 5; ++column) {
      EXPECT_EQ(Cell(row.Row, column), row.Cells[column])
          << "row " << row.Row << " column " << column;
    }
  }
  for (int row = 0; row < 32; ++row) {
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.lParam, row);
  }

  const struct {
    const char* Heading;
    int Format;
  } columns[] = {{"REG", LVCFMT_LEFT},
                 {"Hex", LVCFMT_LEFT},
                 {"Binary", LVCFMT_LEFT},
                 {"Decimal", LVCFMT_RIGHT},
                 {"Register Name", LVCFMT_LEFT}};
  for (int column = 0; column < 5; ++column) {
    char heading[64] = "";
    LVCOLUMNA desc = {};
    desc.mask = LVCF_FMT | LVCF_TEXT;
    desc.pszText = heading;
    desc.cchTextMax = sizeof heading;
    ASSERT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(&desc)));
    EXPECT_STREQ(heading, columns[column].Heading);
    EXPECT_EQ(desc.fmt & LVCFMT_JUSTIFYMASK, columns[column].Format) << column;
  }
  LVCOLUMNA sixth = {};
  sixth.mask = LVCF_FMT;
  EXPECT_FALSE(SendMessageA(list, LVM_GETCOLUMNA, 5, reinterpret_cast<LPARAM>(&sixth)));
  EXPECT_EQ(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0),
            LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE);
  EXPECT_EQ(static_cast<COLORREF>(SendMessageA(list, LVM_GETBKCOLOR, 0, 0)), RGB(0, 255, 255));
  EXPECT_EQ(static_cast<COLORREF>(SendMessageA(list, LVM_GETTEXTBKCOLOR, 0, 0)), RGB(0, 255, 255));

  // Nothing set by hand: no note; the checks alone fill the box.
  EXPECT_EQ(DiagnosticsText().find("manually modified"), std::string::npos);
  EXPECT_EQ(WindowText(GetDlgItem(CurrentPage, 1703)), "");
}

TEST_F(RegistersPageTest, LabelsAreDrawnTransparentlyInTheirColours) {
  ClickTab(RegistersTab);
  const struct {
    int Control;
    COLORREF Colour;
  } labels[] = {{1702, RGB(0, 0, 0xAF)}, {1703, RGB(0xAF, 0, 0)}};
  HDC dc = CreateCompatibleDC(nullptr);
  for (const auto& label : labels) {
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkMode(dc, OPAQUE);
    const auto brush =
        SendMessageA(CurrentPage, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(GetDlgItem(CurrentPage, label.Control)));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), GetSysColorBrush(COLOR_BTNFACE)) << label.Control;
    EXPECT_EQ(GetTextColor(dc), label.Colour) << label.Control;
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT) << label.Control;
  }
  DeleteDC(dc);
  EXPECT_EQ(WindowText(GetDlgItem(CurrentPage, 1702)),
            "Press Enter or double click on a line to modify a register.");
}

TEST_F(RegistersPageTest, RowTipIsTheBreakdownAndNoneForNoRow) {
  ClickTab(RegistersTab);
  EXPECT_EQ(RowTip(1), Config->GetRegisterBreakdown(1));
  EXPECT_EQ(StartOfTip(RowTip(0x1B), 25), "Register 001Bh breakdown:");
  EXPECT_EQ(RowTip(0x0E), "");  // no setting lives in register 0Eh

  // A list that keeps no hot item: the line under the pointer, if any.
  HWND list = List();
  SetCursorPos(0, 0);
  EXPECT_EQ(RowTip(-1), "");
  RECT line = {};
  line.left = LVIR_BOUNDS;
  SendMessageA(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&line));
  POINT at = {line.left + 8, (line.top + line.bottom) / 2};
  ClientToScreen(list, &at);
  SetCursorPos(at.x, at.y);
  EXPECT_EQ(RowTip(-1), Config->GetRegisterBreakdown(2));
  SetCursorPos(0, 0);
}

TEST_F(RegistersPageTest, EditorOpensOnTheRowWithTheValueInTheBaseInForce) {
  Config->SetRegister(0x0A, 0x3C, -1);
  ClickTab(RegistersTab);
  {
    EditorDriver driver({[](HWND editor) {
      // Hexadecimal 3C read and shown in decimal; the base stays for later uses.
      Choose(editor, DecimalButton);
      EXPECT_EQ(WindowText(GetDlgItem(editor, ValueField)), "60");
      EXPECT_EQ(SendDlgItemMessageA(editor, ValueField, EM_GETLIMITTEXT, 0, 0), 10);
    }});
    PressEnter(0x0A);       // selection mark
    DoubleClick(0x1B);      // clicked item
    ListReturn(0x04);       // selection mark
    MainWindowEnter(0x13);  // selection mark, handed on by the main window
    ASSERT_EQ(driver.Editors.size(), 4u);
    EXPECT_EQ(driver.Editors[0].Title, "Modify register 000Ah");
    EXPECT_EQ(driver.Editors[0].Name, "Vertical Non-Display Period Register");
    EXPECT_EQ(driver.Editors[0].Value, "0000003C");
    EXPECT_EQ(driver.Editors[0].Limit, 8);
    EXPECT_TRUE(driver.Editors[0].HexChecked);
    EXPECT_FALSE(driver.Editors[0].DecimalChecked);
    EXPECT_EQ(driver.Editors[1].Title, "Modify register 001Bh");
    EXPECT_EQ(driver.Editors[1].Name, "PivotScan Mode Register");
    EXPECT_EQ(driver.Editors[2].Title, "Modify register 0004h");
    EXPECT_EQ(driver.Editors[3].Title, "Modify register 0013h");
  }
  {
    // No row: nothing opens. The decimal base carried over to the next use.
    EditorDriver driver({});
    PressEnter(-1);
    ListReturn(-1);
    MainWindowEnter(-1);
    DoubleClickNowhere();
    EXPECT_TRUE(driver.Editors.empty());
    PressEnter(0x0A);
    ASSERT_EQ(driver.Editors.size(), 1u);
    EXPECT_EQ(driver.Editors[0].Value, "60");
    EXPECT_EQ(driver.Editors[0].Limit, 10);
    EXPECT_TRUE(driver.Editors[0].DecimalChecked);
    EXPECT_FALSE(driver.Editors[0].HexChecked);
  }
  // Cancelled both times: nothing changed.
  EXPECT_EQ(Config->GetRegister(0x0A, -1), 0x3Cu);
  EXPECT_EQ(Cell(0x0A, 0), "0Ah   ");
}

TEST_F(RegistersPageTest, SwitchingTheBaseRewritesOnlyAReadableText) {
  ClickTab(RegistersTab);
  const struct {
    const char* Typed;
    int Radio;
    const char* Shown;
  } cases[] = {
      {"000000FF", DecimalButton, "255"},
      {"ff", DecimalButton, "255"},
      {"", DecimalButton, "0"},  // an empty field reads as 0
      {"zz", DecimalButton, "zz"},
      {"FF ", DecimalButton, "FF "},  // a trailing blank is not a hexadecimal digit
      {"255", HexButton, "000000FF"},
      {"4294967295", HexButton, "FFFFFFFF"},
      {"12.7", HexButton, "0000000C"},  // only the integer part counts
      {"-3", HexButton, "-3"},
  };
  for (const auto& c : cases) {
    States.Registers.EditorHex = c.Radio == DecimalButton;
    std::string shown;
    EditorDriver driver({[&](HWND editor) {
      Type(editor, c.Typed);
      Choose(editor, c.Radio);
      shown = WindowText(GetDlgItem(editor, ValueField));
    }});
    PressEnter(0x1A);
    EXPECT_EQ(shown, c.Shown) << c.Typed;
    EXPECT_EQ(States.Registers.EditorHex, c.Radio == HexButton) << c.Typed;
  }
  EXPECT_EQ(Config->GetRegister(0x1A, -1), 0u);
}

TEST_F(RegistersPageTest, InvalidEntryIsRefusedAndTheDialogStays) {
  ClickTab(RegistersTab);
  bool stayed = false;
  bool focused = false;
  std::string text;
  EditorDriver driver({[&](HWND editor) {
    Type(editor, "12G4");
    Click(editor, IDOK);
    stayed = IsWindow(editor) && IsWindowVisible(editor);
    focused = GetFocus() == GetDlgItem(editor, ValueField);
    text = WindowText(GetDlgItem(editor, ValueField));
    Click(editor, IDCANCEL);
  }});
  PressEnter(0x0A);
  ASSERT_EQ(driver.Messages.size(), 1u);
  EXPECT_EQ(driver.Messages[0].Title, "62811CFG");
  EXPECT_EQ(driver.Messages[0].Text, "ERROR:Invalid value entered!");
  EXPECT_STREQ(driver.Messages[0].Icon, "warning");
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(focused);
  EXPECT_EQ(text, "12G4");
  EXPECT_EQ(Config->GetRegister(0x0A, -1), 0x02u);
  EXPECT_EQ(Cell(0x0A, 0), "0Ah   ");
}

TEST_F(RegistersPageTest, ManualValueMarksTheRowAndTheBaselineValueClearsIt) {
  ClickTab(RegistersTab);
  const std::string before = DiagnosticsText();
  {
    EditorDriver driver({Enter("5A")});
    PressEnter(0x0A);
  }
  EXPECT_EQ(Config->GetRegister(0x0A, -1), 0x5Au);
  const struct {
    int Column;
    const char* Text;
  } cells[] = {{0, "0Ah *"}, {1, "5Ah"}, {2, "01011010b"}, {3, "        90"}};
  for (const auto& cell : cells) EXPECT_EQ(Cell(0x0A, cell.Column), cell.Text);
  EXPECT_EQ(RowTip(0x0A), ModifiedTip(0x0A, 0x02));
  EXPECT_EQ(StartOfTip(RowTip(0x0A), 25), "Register 000Ah breakdown:");
  // Still no overwritten register: the note stays empty.
  EXPECT_EQ(DiagnosticsText().find("manually modified"), std::string::npos);

  // Back to the value the configuration gave it: unmarked again.
  {
    EditorDriver driver({Enter("02")});
    PressEnter(0x0A);
  }
  EXPECT_EQ(Config->GetRegister(0x0A, -1), 0x02u);
  EXPECT_EQ(Cell(0x0A, 0), "0Ah   ");
  EXPECT_EQ(Cell(0x0A, 1), "02h");
  EXPECT_EQ(RowTip(0x0A), Config->GetRegisterBreakdown(0x0A));
  EXPECT_EQ(DiagnosticsText(), before);
}

TEST_F(RegistersPageTest, OverwrittenRowsAreMarkedExplainedAndCounted) {
  ClickTab(RegistersTab);
  {
    EditorDriver driver({Enter("10")});
    PressEnter(0x0A);
  }
  // Another tab recomputes register 0Ah (vertical non-display period).
  Revisit([&] { Config->SetSetting(42, 5); });
  EXPECT_EQ(Cell(0x0A, 0), "0Ah !");
  EXPECT_EQ(Cell(0x0A, 1), "05h");
  EXPECT_EQ(RowTip(0x0A), OverwrittenTip(0x0A, 0x10));
  ExpectNoteLeads(DiagnosticsText(),
                  "1 manually modified registers have been overwritten by other tabs.");
  // Shown once: the next rewrite from another control drops it.
  WriteDiagnostics(1514, DIAG_UPDATE, nullptr);
  EXPECT_EQ(DiagnosticsText().find("manually modified"), std::string::npos);

  // A second register set by hand and kept: the count names both.
  {
    EditorDriver driver({Enter("A5")});
    PressEnter(0x1A);
  }
  Revisit([] {});
  EXPECT_EQ(Cell(0x0A, 0), "0Ah !");
  EXPECT_EQ(Cell(0x1A, 0), "1Ah *");
  ExpectNoteLeads(DiagnosticsText(),
                  "1 (out of 2) manually modified registers have been overwritten by other tabs.");

  // OK on the unchanged value of the overwritten row: its baseline is the
  // value that replaced the manual one, so the marker goes.
  {
    EditorDriver driver({PressOk()});
    PressEnter(0x0A);
    ASSERT_EQ(driver.Editors.size(), 1u);
    EXPECT_EQ(driver.Editors[0].Value, "00000005");
  }
  EXPECT_EQ(Cell(0x0A, 0), "0Ah   ");
  EXPECT_EQ(RowTip(0x0A), Config->GetRegisterBreakdown(0x0A));
  EXPECT_EQ(DiagnosticsText().find("manually modified"), std::string::npos);
  Revisit([] {});
  EXPECT_EQ(Cell(0x0A, 0), "0Ah   ");
  EXPECT_EQ(Cell(0x1A, 0), "1Ah *");
  EXPECT_EQ(RowTip(0x1A), ModifiedTip(0x1A, 0x00));
}

TEST_F(RegistersPageTest, OpeningAFileKeepsTheRowsSetByHand) {
  // An image of the source tree whose record holds 00 in register 1Ah.
  std::string image = __FILE__;
  image = "Z:" + image.substr(0, image.rfind("tests/pages/")) +
          "tests/imagefiles/fixtures/hal-i686.exe";
  ClickTab(RegistersTab);
  {
    EditorDriver driver({Enter("A5")});
    PressEnter(0x1A);
  }
  {
    EditorDriver boxes({});  // answers a failure's box instead of waiting
    ASSERT_TRUE(OpenImageFile(image.c_str()))
        << image << ": " << (boxes.Messages.empty() ? "" : boxes.Messages[0].Text);
    EXPECT_TRUE(boxes.Messages.empty());
  }
  ASSERT_NE(CurrentPage, nullptr);
  EXPECT_EQ(Config->GetRegister(0x1A, -1), 0u);
  EXPECT_EQ(Cell(0x1A, 0), "1Ah !");
  EXPECT_EQ(RowTip(0x1A), OverwrittenTip(0x1A, 0xA5));
}

TEST_F(RegistersPageTest, UnchangedOkOnAModifiedRowReturnsAsCancel) {
  ClickTab(RegistersTab);
  // An entry wider than a byte: the register keeps the low 8 bits, the row
  // remembers the whole entry.
  {
    EditorDriver driver({Enter("1A5")});
    PressEnter(0x1A);
  }
  EXPECT_EQ(Config->GetRegister(0x1A, -1), 0xA5u);
  EXPECT_EQ(Cell(0x1A, 0), "1Ah *");
  // OK on the value at opening (A5, not the baseline 00): nothing is written,
  // so the row still remembers 1A5 and the next visit finds it lost.
  {
    EditorDriver driver({PressOk()});
    PressEnter(0x1A);
    ASSERT_EQ(driver.Editors.size(), 1u);
    EXPECT_EQ(driver.Editors[0].Value, "000000A5");
  }
  Revisit([] {});
  EXPECT_EQ(Cell(0x1A, 0), "1Ah !");
  EXPECT_EQ(RowTip(0x1A), OverwrittenTip(0x1A, 0x1A5));
  // Every bit of register 1Ah is the scratch pad, so the checks add nothing:
  // the box holds the note alone, and a note is no error.
  EXPECT_EQ(DiagnosticsText(),
            "1 manually modified registers have been overwritten by other tabs.");
  EXPECT_FALSE(DiagnosticsHighlighted);
}

// Counts the requests to hide the tip shown.
int TipPops = 0;
WNDPROC TooltipProc = nullptr;
LRESULT CALLBACK CountPops(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TTM_POP) ++TipPops;
  return CallWindowProcA(TooltipProc, window, message, wParam, lParam);
}

TEST_F(RegistersPageTest, NewHotRowHidesTheTipShown) {
  ClickTab(RegistersTab);
  TipPops = 0;
  TooltipProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(TooltipWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountPops)));
  const struct {
    int Row;
    int Pops;
  } moves[] = {{-1, 0}, {3, 1}, {3, 1}, {5, 2}, {-1, 3}, {-1, 3}};
  for (const auto& move : moves) {
    NMLISTVIEW track = {};
    track.hdr.hwndFrom = List();
    track.hdr.idFrom = ListId;
    track.hdr.code = LVN_HOTTRACK;
    track.iItem = move.Row;
    SendMessageA(CurrentPage, WM_NOTIFY, ListId, reinterpret_cast<LPARAM>(&track));
    EXPECT_EQ(TipPops, move.Pops) << move.Row;
  }
  // The pointer's own moves over the list count alike, for lists that do not
  // track their hot item.
  const struct {
    int Row;  // -1: below the lines
    int Pops;
  } pointer[] = {{2, 4}, {2, 4}, {4, 5}, {-1, 6}};
  for (const auto& move : pointer) {
    RECT line = {};
    line.left = LVIR_BOUNDS;
    SendMessageA(List(), LVM_GETITEMRECT, move.Row < 0 ? 0 : move.Row,
                 reinterpret_cast<LPARAM>(&line));
    const int y = move.Row < 0 ? line.top - 2 : (line.top + line.bottom) / 2;  // the heading
    SendMessageA(List(), WM_MOUSEMOVE, 0, MAKELPARAM(line.left + 8, y));
    EXPECT_EQ(TipPops, move.Pops) << move.Row;
  }
  SetWindowLongPtrA(TooltipWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TooltipProc));
}

}  // namespace
}  // namespace qvd::test
