// The resources linked into this program are the ones 62811CFG.exe carries.
// They are read back through the Win32 API and compared with the layouts,
// texts and values the program is built to: every template is parsed and
// created, the menu walked, the version information queried, and the icon,
// pictures and updater resource measured.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "resource_ids.h"
#include "template_reader.h"

namespace {

using qvd::test::Item;
using qvd::test::ReadTemplate;
using qvd::test::Self;
using qvd::test::Template;

// ---------------------------------------------------------------- expected layouts

enum Kind {
  // KindName uses these values as indexes into its table of names, so the two lists must keep the
  // same order. A kind inserted in the middle needs its name at the same place there and a case in
  // IsKind.
  Group,
  Radio,
  Check,
  Push,
  DefPush,
  Label,
  CLabel,
  EditBox,
  DropDown,
  DropList,
  List,
  Tab,
  Spin,
  Bar,
  ListView,
  Picture
};

const char* KindName(Kind k) {
  static const char* const names[] = {
      "group box", "radio button",  "check box", "push button",         "default button",
      "label",     "centred label", "edit",      "drop-down combo box", "drop-down list",
      "list box",  "tab control",   "up-down",   "progress bar",        "list view",
      "picture"};
  return names[k];
}

// Decides from class and style together, because the button kinds share the class Button, and
// labels and pictures share Static. Class names are compared without regard to case, so a template
// that spells one "BUTTON" still matches.
bool IsKind(const Item& it, Kind k) {
  const auto cls = [&](const char* n) { return lstrcmpiA(it.cls.c_str(), n) == 0; };
  // The low four bits of a button style hold one number, not separate flags. They must be masked
  // out and compared as a whole: BS_PUSHBUTTON is 0, so a bit test could not detect it.
  const DWORD bs = it.style & 0x0F;
  // Static controls keep their type as a number too, in the bits of SS_TYPEMASK. Modifiers such as
  // SS_SUNKEN lie outside the mask and are checked through Ctl::style instead.
  const DWORD ss = it.style & SS_TYPEMASK;
  switch (k) {
    case Group:
      return cls("Button") && bs == BS_GROUPBOX;
    case Radio:
      return cls("Button") && (bs == BS_RADIOBUTTON || bs == BS_AUTORADIOBUTTON);
    case Check:
      return cls("Button") && (bs == BS_CHECKBOX || bs == BS_AUTOCHECKBOX);
    case Push:
      return cls("Button") && bs == BS_PUSHBUTTON;
    case DefPush:
      return cls("Button") && bs == BS_DEFPUSHBUTTON;
    case Label:
      return cls("Static") && (ss == SS_LEFT || ss == SS_LEFTNOWORDWRAP);
    case CLabel:
      return cls("Static") && ss == SS_CENTER;
    case EditBox:
      return cls("Edit");
    case DropDown:
      // The two low bits hold the combo box type: 2 is CBS_DROPDOWN and 3 is CBS_DROPDOWNLIST.
      // Testing only the bit of CBS_DROPDOWN would accept a drop-down list as well, since 3
      // contains 2.
      return cls("ComboBox") && (it.style & 3) == CBS_DROPDOWN;
    case DropList:
      return cls("ComboBox") && (it.style & 3) == CBS_DROPDOWNLIST;
    case List:
      return cls("ListBox");
    case Tab:
      return cls("SysTabControl32");
    case Spin:
      return cls("msctls_updown32");
    case Bar:
      return cls("msctls_progress32");
    case ListView:
      return cls("SysListView32") && (it.style & LVS_TYPEMASK) == LVS_REPORT;
    case Picture:
      return cls("Static") && ss == SS_BITMAP;
  }
  // Reached only for a value that has no case above, which then matches no control.
  return false;
}

// One control of a template.  Controls with an identifier are found by it,
// the unnamed ones (-1) by their position.  A null text is not compared.
struct Ctl {
  // Number of the dialog template that holds the control, one of the ids in kDialogs.
  int dialog;
  int id;
  Kind kind;
  const char* text;
  // Position and size in dialog units, as stored in the template, not pixels. A negative cx means
  // that neither cx nor cy is compared.
  int x, y, cx, cy;
  DWORD style = 0;     // style bits the control must carry beyond its kind
  DWORD notStyle = 0;  // style bits it must not carry
};

// Marks a row without an identifier. FindItem then looks for the item at exactly x and y, so
// moving such a control makes it count as missing instead of merely misplaced.
constexpr int U = IDC_UNNAMED;
// Carried by a button that opens a group: WS_GROUP starts the range the arrow keys stay in,
// WS_TABSTOP lets the Tab key reach it.
constexpr DWORD GT = WS_GROUP | WS_TABSTOP;
constexpr DWORD SPIN = UDS_SETBUDDYINT | UDS_ARROWKEYS;
constexpr DWORD DIGITS = ES_CENTER | ES_NUMBER;
// Sorted owner-drawn lists that keep their names (double click notifies).
constexpr DWORD FILES =
    LBS_SORT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL;

// Row order within a dialog is part of the expectation, not just layout:
// ControlsComeInTheirTemplateOrder compares row indexes. This is why 1403, 1404 and 1407 stand
// after 1408 in dialog 203. A new control needs its row at the place it has in the template.
const Ctl kControls[] = {
    // Main window.
    {101, 1101, Tab, nullptr, 4, 3, 306, 201, WS_TABSTOP | TCS_FOCUSONBUTTONDOWN},
    {101, U, Group, "Diagnostics", 4, 208, 306, 36},
    {101, 1102, EditBox, "", 10, 216, 296, 25, ES_MULTILINE | ES_READONLY | WS_VSCROLL},
    // General.
    {201, U, Group, "Memory mapped locations", 7, 7, 284, 123},
    {201, U, Label, "Decode &addresses:", 13, 19, 80, 8},
    {201, 1201, Radio, "Orvel KMT%sR10A/R10B", 19, 30, 108, 10, GT},
    {201, 1202, Radio, "Orvel KMT%sR10B Rev. 2", 19, 40, 118, 10},
    {201, 1206, Radio, "Hitachi SH-3 LCEVB", 19, 50, 120, 10},
    {201, 1204, Radio, "Motorola IDP68000", 145, 40, 93, 10},
    {201, 1205, Radio, "Motorola IDP68030", 145, 30, 120, 10},
    {201, 1203, Radio, "User-Defined", 145, 50, 106, 10},
    {201, U, Label, "&Register address [hex]:", 13, 65, 80, 8},
    {201, 1207, CLabel, "", 110, 63, 50, 12, SS_SUNKEN},
    {201, U, Label, "&Display buffer address [hex]:", 13, 79, 90, 8},
    {201, 1208, EditBox, "", 110, 77, 50, 12, ES_CENTER | ES_AUTOHSCROLL | WS_BORDER},
    {201, 1209, Label,
     "NOTE: The decoding of the %s physical addresses depends on your particular "
     "hardware implementation. The selection of Platform Types above reflect only "
     "one of many possible implementations for each platform.",
     13, 96, 272, 26},
    // Preferences.
    {202, U, Group, "&Color depth", 7, 5, 52, 52},
    {202, 1301, Radio, "1 bpp", 13, 14, 34, 10, GT},
    {202, 1302, Radio, "2 bpp", 13, 24, 34, 10},
    {202, 1303, Radio, "4 bpp", 13, 34, 34, 10},
    {202, 1304, Radio, "8 bpp", 13, 44, 34, 10},
    {202, U, Group, "&Panel PivotScan", 65, 5, 84, 52},
    {202, 1305, Check, "&Enable", 71, 14, 47, 10, GT},
    {202, 1306, Check, "&Alternative Mode", 71, 24, 70, 10, GT},
    // Clocks.
    {203, U, Group, "CLK&I [MHz]", 7, 7, 83, 55},
    {203, U, Label, "Timing:", 12, 20, 24, 8},
    {203, 1401, DropDown, nullptr, 37, 18, 48, 70, 0,
     CBS_SORT},  // the frequencies keep their order
    {203, U, Label, "Actual:", 12, 34, 23, 8},
    {203, 1402, Label, "", 37, 32, 48, 12},
    {203, U, Group, "PCLK", 93, 7, 87, 54},
    {203, U, Label, "&Source:", 99, 19, 26, 8},
    {203, U, Label, "&Divide:", 99, 33, 23, 8},
    {203, U, Label, "Timing:", 99, 47, 24, 8},
    {203, 1405, Label, "", 127, 45, 48, 12},
    {203, U, Group, "&MCLK", 93, 63, 87, 56},
    {203, U, Label, "Source:", 99, 76, 26, 8},
    {203, 1406, Label, " CLKI", 127, 74, 48, 12},
    {203, U, Label, "Divide:", 99, 89, 23, 8},
    {203, U, Label, "Timing:", 99, 103, 24, 8},
    {203, 1408, Label, "", 127, 101, 48, 12},
    {203, 1403, Label, " CLKI", 127, 17, 48, 12},
    {203, 1404, Label, "", 127, 31, 48, 12},
    {203, 1407, Label, "", 127, 87, 48, 12},
    {203, 3007, Check, "CLKI/2", 11, 49, 65, 10},
    // Panel.
    {204, U, Group, "Panel t&ype", 5, 3, 61, 69},
    {204, 1501, Radio, "STN", 11, 14, 31, 10},
    {204, 1502, Radio, "TFT", 11, 60, 30, 8},
    {204, 1503, Check, "Format &2", 23, 27, 41, 10},
    {204, U, Group, "&Data width", 67, 3, 44, 69},
    {204, 1504, Radio, "4 bit", 70, 14, 34, 10},
    {204, 1505, Radio, "8 bit", 70, 28, 35, 10},
    {204, U, Group, "Panel &color", 112, 3, 59, 69},
    {204, 1506, Radio, "Mono", 115, 14, 32, 10},
    {204, 1507, Radio, "Color", 115, 45, 35, 10},
    {204, U, Group, "Polarity", 217, 3, 72, 69},
    {204, U, Label, "FP&LINE", 223, 13, 26, 8},
    {204, 1511, Radio, "High", 221, 26, 29, 10},
    {204, 1510, Radio, "Low", 221, 42, 28, 10},
    {204, U, Label, "FPFR&AME", 253, 13, 34, 8},
    {204, 1513, Radio, "High", 253, 26, 30, 10},
    {204, 1512, Radio, "Low", 253, 42, 30, 10},
    {204, U, Label, "&Width:", 11, 89, 24, 8},
    {204, 1514, DropDown, nullptr, 47, 86, 35, 90, 0, CBS_SORT},
    {204, U, Label, "H&eight:", 11, 110, 25, 8},
    {204, 1515, DropDown, nullptr, 47, 108, 35, 70, 0, CBS_SORT},
    {204, U, Group, "Panel dimensions", 5, 75, 84, 52},
    {204, U, Group, "Non-display periods", 92, 75, 87, 53},
    {204, U, Label, "H [pi&xels]:", 98, 89, 33, 8},
    {204, 1516, EditBox, "", 139, 86, 21, 10, DIGITS},
    {204, 1517, Spin, nullptr, 163, 85, 11, 10, SPIN},
    {204, 1518, Bar, nullptr, 139, 97, 33, 5},
    {204, U, Label, "V [li&nes]:", 99, 110, 33, 8},
    {204, 1519, EditBox, "", 140, 105, 21, 10, DIGITS},
    {204, 1520, Spin, nullptr, 163, 105, 11, 10, SPIN},
    {204, 1521, Bar, nullptr, 139, 118, 33, 5},
    {204, U, Group, "Timings", 182, 75, 108, 52},
    {204, U, Label, "Frame rate:", 189, 90, 36, 8},
    {204, 1528, Label, "", 233, 89, 53, 13},
    {204, U, Label, "&Pixel clock:", 189, 111, 37, 8},
    {204, U, Group, "TFT/FPLINE [pixels]", 5, 131, 84, 36},
    {204, 3004, Label, "&Start pos:", 10, 146, 40, 8},
    {204, 1522, EditBox, "", 50, 146, 21, 10, DIGITS},
    {204, 1523, Spin, nullptr, 74, 145, 11, 10, SPIN},
    {204, 1524, Bar, nullptr, 49, 158, 33, 5},
    {204, U, Group, "TFT/FPFRAME [lines]", 93, 131, 84, 37},
    {204, 3005, Label, "S&tart pos:", 98, 145, 33, 8},
    {204, 1525, EditBox, "", 135, 145, 21, 10, DIGITS},
    {204, 1526, Spin, nullptr, 159, 145, 11, 10, SPIN},
    {204, 1527, Bar, nullptr, 135, 156, 33, 5},
    {204, U, Group, "P&redefined panels", 181, 131, 109, 37},
    {204, 1530, DropList, nullptr, 185, 148, 100, 95, 0, CBS_SORT},  // item index = panel index
    {204, 1529, Label, "", 233, 109, 53, 13},
    {204, U, Group, "&Dual panel", 172, 3, 45, 69},
    {204, 1508, Radio, "Single", 178, 15, 35, 10},
    {204, 1509, Radio, "Dual", 178, 25, 34, 10},
    {204, 1531, Check, "Mask FPSHIFT", 126, 23, 44, 17},
    {204, 1532, Check, "Frame Repeat", 23, 41, 41, 17},
    // Panel Power.
    {205, U, Group, "LCD bias power control", 4, 8, 287, 74},
    {205, 1601, Check, "Hardware Power Save Enable", 9, 21, 111, 10},
    {205, U, Label, "Time delay between LCD control signals active and LCD bias power-o&n:", 9, 37,
     184, 17},
    {205, 1602, EditBox, "", 199, 38, 40, 14, ES_CENTER | ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER},
    {205, U, Label, "milliseconds", 242, 41, 41, 8},
    {205, U, Label, "Time delay between LCD bias power-&off and LCD control signals inactive:", 9,
     56, 184, 18},
    {205, 1603, EditBox, "", 199, 58, 40, 14, ES_CENTER | ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER},
    {205, U, Label, "milliseconds", 242, 61, 41, 8},
    // Registers.
    {206, 1702, Label, "Press Enter or double click on a line to modify a register.", 5, 168, 286,
     8},
    {206, 1701, ListView, nullptr, 5, 5, 289, 162,
     LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER},
    {206, 1703, Label, "", 5, 176, 286, 8},
    // Configure Multiple.
    {301, U, Label, "Select &files to configure:", 7, 7, 115, 8},
    {301, 2201, List, nullptr, 7, 17, 113, 115, FILES},
    {301, 2203, Push, "&Add >", 125, 17, 60, 14},
    {301, 2204, Push, "A&dd All >>", 125, 32, 60, 14},
    {301, 2205, Push, "< &Remove", 125, 47, 60, 14},
    {301, 2206, Push, "<< R&emove All", 125, 62, 60, 14},
    {301, 2207, Radio, "&Show all files", 125, 82, 57, 10},
    {301, 2208, Radio, "Show c&onf.", 125, 94, 60, 10},
    {301, 2209, Label, "files only", 137, 103, 40, 8},
    {301, U, Label, "Selec&ted files:", 190, 7, 155, 8},
    {301, 2202, List, nullptr, 190, 17, 155, 115, FILES},
    {301, 2212, Check, "&Preserve physical addresses", 190, 136, 105, 10},
    {301, 2210, DefPush, "&Configure", 125, 117, 60, 14},
    {301, IDCANCEL, Push, "C&lose", 125, 132, 60, 14},
    {301, 2211, Label, nullptr, 7, 135, 113, 13},
    // Modify Register.
    {302, 2102, EditBox, nullptr, 58, 19, 47, 14, ES_CENTER},
    {302, 2103, Radio, "Decimal", 112, 17, 57, 10},
    {302, 2104, Radio, "Hexadecimal", 112, 29, 57, 10},
    {302, IDOK, DefPush, "OK", 182, 5, 50, 14},
    {302, IDCANCEL, Push, "Cancel", 182, 22, 50, 14},
    {302, U, Label, "Register value:", 7, 21, 48, 8},
    {302, 2101, Label, nullptr, 7, 5, 167, 10, SS_SUNKEN},
    // About.
    {303, IDOK, DefPush, "OK", 94, 84, 50, 14},
    {303, 2002, Picture, nullptr, 8, 5, 55, 50, SS_SUNKEN | SS_REALSIZEIMAGE},
    {303, 2001, Label, nullptr, 70, 13, 163, 8},
    {303, U, Label,
     "This program is used to view and configure display information and to create "
     "header files of register values for compilation in other programs.",
     70, 25, 163, 26},
    {303, U, CLabel, nullptr, 8, 60, 222, 8},
    {303, U, CLabel, nullptr, 8, 69, 222, 8},
    // Export, its Save As child and the WinCE options.
    {304, 2303, List, nullptr, 7, 7, 249, 56, LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT,
     LBS_SORT},  // item index = export kind
    {304, IDOK, DefPush, "&Export As...", 261, 7, 50, 14},
    {304, IDCANCEL, Push, "&Close", 261, 24, 50, 14},
    {305, 2302, Push, "Pre&view", 159, 7, 50, 14},
    {305, 2301, Push, "&Options", 221, 7, 50, 14},
    {306, U, Label, "&Mode number:", 7, 10, -1, -1},
    {306, 2401, EditBox, nullptr, 57, 7, 19, 14, ES_CENTER},
    {306, 2402, Spin, nullptr, 77, 7, 11, 14, SPIN | UDS_AUTOBUDDY | UDS_NOTHOUSANDS},
    {306, IDOK, DefPush, "OK", 94, 7, 50, 14},
    {306, IDCANCEL, Push, "Cancel", 94, 25, 50, 14},
};

// The dialogs themselves.  A position of kAny is not fixed.
constexpr int kAny = -32768;
// Expected frame of one template. Setting x to kAny switches off the comparison of both x and y.
struct Dlg {
  int id;
  int x, y, cx, cy;
  DWORD style;          // must carry
  DWORD notStyle;       // must not carry
  const char* caption;  // null: replaced at run time
};

// The tab pages: DS_CONTROL makes a dialog behave as part of its parent, so the Tab key moves
// through its controls together with those around it.
constexpr DWORD kPage = DS_CONTROL | WS_CHILD;
// WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. As a forbidden style it rules out
// either of them, so a page with only a thin border fails as well.
constexpr DWORD kNotPage = WS_POPUP | WS_CAPTION;
constexpr DWORD kModal = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// The tests that loop over dialogs take their list from here. A template without a row is not
// created or searched for unlisted controls, so a new dialog needs a row here in addition to its
// rows in kControls.
const Dlg kDialogs[] = {
    {101, kAny, kAny, 314, 261, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
     WS_MAXIMIZEBOX | WS_THICKFRAME | WS_CHILD, "QVDxxxxx Configuration Utility"},
    {201, kAny, kAny, 296, 180, kPage, kNotPage, nullptr},
    {202, kAny, kAny, 296, 180, kPage, kNotPage, nullptr},
    {203, kAny, kAny, 296, 180, kPage, kNotPage, nullptr},
    {204, kAny, kAny, 296, 185, kPage, kNotPage, nullptr},
    {205, kAny, kAny, 296, 180, kPage, kNotPage, nullptr},
    {206, kAny, kAny, 296, 185, kPage, kNotPage, nullptr},
    {301, -15, 0, 352, 156, kModal, WS_CHILD, "Configure Multiple"},
    {302, 40, 75, 239, 47, kModal, WS_CHILD, "Modify Register"},
    {303, 30, 15, 238, 106, kModal, WS_CHILD, nullptr},
    {304, kAny, kAny, 318, 71, WS_POPUP | WS_CAPTION, WS_CHILD, "Export"},
    {305, kAny, kAny, 278, 28, WS_CHILD, WS_POPUP | WS_CAPTION, nullptr},
    {306, 50, 50, 154, 47, kModal, WS_CHILD, "WinCE Header File Export Options"},
};

// Returns the first match, or null if there is none. The result points into t.items, so the
// Template must outlive it. The casts to short turn a stored 0xFFFF into -1, the value that marks
// unnamed controls.
const Item* FindItem(const Template& t, const Ctl& c) {
  for (const Item& it : t.items) {
    if (c.id != U ? (static_cast<int>(static_cast<short>(it.id)) == c.id)
                  : (static_cast<short>(it.id) == -1 && it.x == c.x && it.y == c.y))
      return &it;
  }
  return nullptr;
}

TEST(DialogTemplates, DialogsHaveTheirFrameSizeCaptionAndFont) {
  for (const Dlg& d : kDialogs) {
    SCOPED_TRACE("dialog " + std::to_string(d.id));
    Template t = ReadTemplate(d.id);
    // ASSERT leaves the whole test at the first missing template, while the EXPECT lines below
    // report a mismatch and go on to the next dialog.
    ASSERT_TRUE(t.found);
    if (d.x != kAny) {
      EXPECT_EQ(t.x, d.x);
      EXPECT_EQ(t.y, d.y);
    }
    EXPECT_EQ(t.cx, d.cx);
    EXPECT_EQ(t.cy, d.cy);
    // Comparing with the full mask demands every listed bit. A plain test for non-zero would be
    // content with any one of them.
    EXPECT_EQ(t.style & d.style, d.style);
    EXPECT_EQ(t.style & d.notStyle, 0u);
    if (d.caption) {
      EXPECT_EQ(t.caption, d.caption);
    }
    EXPECT_EQ(t.font, "MS Sans Serif");
    EXPECT_EQ(t.pointSize, 8);
  }
  Template main = ReadTemplate(IDD_MAIN);
  // The main dialog names its own window class, so it can be created only after that class is
  // registered; CreatedDialogs does this in SetUpTestSuite.
  EXPECT_EQ(main.cls, "62811CFG");
  // With this style the dialog manager steps into child windows when the user presses Tab, which
  // is needed to reach controls that sit on a child dialog.
  EXPECT_EQ(main.exStyle & WS_EX_CONTROLPARENT, static_cast<DWORD>(WS_EX_CONTROLPARENT));
}

// Goes from the table to the template, so it finds missing or changed controls. The opposite
// direction, controls that the table doesn't know, is covered by EveryNamedControlIsListedOnce.
TEST(DialogTemplates, ControlsHaveTheirKindTextPositionSizeAndStyle) {
  for (const Ctl& c : kControls) {
    SCOPED_TRACE("dialog " + std::to_string(c.dialog) + " control " + std::to_string(c.id) +
                 " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    Template t = ReadTemplate(c.dialog);
    // Points into t, so it is valid only until the end of this turn of the loop.
    const Item* it = FindItem(t, c);
    ASSERT_NE(it, nullptr);
    EXPECT_TRUE(IsKind(*it, c.kind)) << "expected a " << KindName(c.kind) << ", found class "
                                     << it->cls << " style " << std::hex << it->style;
    if (c.text) {
      EXPECT_EQ(it->text, c.text);
    }
    EXPECT_EQ(it->x, c.x);
    EXPECT_EQ(it->y, c.y);
    // Skips both sizes for a row with -1, such as "&Mode number:" in dialog 306. Its position and
    // text are still compared.
    if (c.cx >= 0) {
      EXPECT_EQ(it->cx, c.cx);
      EXPECT_EQ(it->cy, c.cy);
    }
    EXPECT_EQ(it->style & c.style, c.style) << std::hex << it->style;
    EXPECT_EQ(it->style & c.notStyle, 0u) << std::hex << it->style;
    EXPECT_NE(it->style & WS_VISIBLE, 0u);
  }
}

TEST(DialogTemplates, EveryNamedControlIsListedOnce) {
  // A control added to a template, or an identifier used twice, shows here.
  for (const Dlg& d : kDialogs) {
    SCOPED_TRACE("dialog " + std::to_string(d.id));
    Template t = ReadTemplate(d.id);
    for (const Item& it : t.items) {
      // Read as a signed 16-bit value so that 0xFFFF compares equal to U.
      const int id = static_cast<short>(it.id);
      // expected counts table rows that describe this item, inTemplate counts items with its
      // identifier, itself included. An unlisted control gives expected 0. If two items both used
      // 1501, expected would be 1 for each but inTemplate 2, so the second count is needed to see
      // the duplicate.
      int expected = 0, inTemplate = 0;
      for (const Ctl& c : kControls)
        if (c.dialog == d.id && (id != U ? c.id == id : (c.id == U && c.x == it.x && c.y == it.y)))
          ++expected;
      for (const Item& other : t.items)
        if (id != U && static_cast<short>(other.id) == id) ++inTemplate;
      EXPECT_EQ(expected, 1) << "control " << id << " at " << it.x << "," << it.y;
      // Unnamed controls all share -1, so uniqueness of the identifier is required only of the
      // named ones.
      if (id != U) {
        EXPECT_EQ(inTemplate, 1) << "control " << id;
      }
    }
  }
}

TEST(DialogTemplates, ControlsComeInTheirTemplateOrder) {
  // Template order is the tab order, decides which control a label's
  // mnemonic reaches and which field an up-down attaches itself to; the
  // table lists every dialog's controls in that order.
  for (const Dlg& d : kDialogs) {
    SCOPED_TRACE("dialog " + std::to_string(d.id));
    Template t = ReadTemplate(d.id);
    ASSERT_TRUE(t.found);
    // Row index of the previous item. It starts at -1 so that row 0, the first one in the table,
    // passes the greater-than check.
    int last = -1;
    for (const Item& it : t.items) {
      const int id = static_cast<short>(it.id);
      int row = -1;
      // Searches the whole table and stops at the first matching row. The indexes therefore run
      // over all dialogs, but only rows of the same dialog are ever compared with each other.
      for (int i = 0; i < static_cast<int>(std::size(kControls)) && row < 0; ++i) {
        const Ctl& c = kControls[i];
        if (c.dialog == d.id && c.id == id && (id != U || (c.x == it.x && c.y == it.y))) row = i;
      }
      ASSERT_GE(row, 0) << "control " << id << " at " << it.x << "," << it.y;
      // Rows must rise but need not be consecutive. Dialog 101 gives 0, 1, 2; if edit field 1102
      // came before its group box the sequence would be 0, 2, 1 and fail at the 1. A row skipped
      // because its control is missing is reported by the test of the controls' kind and position
      // instead.
      EXPECT_GT(row, last) << "control " << id << " at " << it.x << "," << it.y << " out of order";
      last = row;
    }
  }
}

// ---------------------------------------------------------------- created dialogs

INT_PTR CALLBACK PlainProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// Shares one host window among the tests of the suite. It is created once before the first of them
// and destroyed after the last, and each test destroys the dialogs it has finished with.
class CreatedDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The tab, list view, up-down and progress classes must be registered before a template that
    // uses them is created. A control whose class is unknown makes the creation of the whole
    // dialog fail.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_TAB_CLASSES |
                                             ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS |
                                             ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    // The main window's class is a copy of the system dialog class.
    WNDCLASSA wc{};
    // Copying the system class keeps its window procedure and its extra window bytes, both of
    // which the dialog manager relies on. A class filled in by hand would have to supply them
    // itself.
    if (GetClassInfoA(nullptr, "#32770", &wc)) {
      // Registers the copy for this module, the same instance that CreateDialogParamA is given
      // when it looks up the class named in template 101.
      wc.hInstance = Self();
      wc.lpszClassName = "62811CFG";
      wc.hIcon = LoadIconA(Self(), MAKEINTRESOURCEA(IDI_MAIN));
      RegisterClassA(&wc);
    }
    // Parent for the child templates, which can't be created without one. It lacks WS_VISIBLE, so
    // nothing appears on the screen while the tests run.
    host_ = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, Self(),
                            nullptr);
  }
  static void TearDownTestSuite() { DestroyWindow(host_); }
  static HWND host_;
};
HWND CreatedDialogs::host_ = nullptr;

// Gives an empty string if the call fails, because the buffer starts zeroed. Names longer than 63
// characters are cut off, far beyond the class names in use here.
std::string ClassOf(HWND w) {
  char name[64] = {};
  GetClassNameA(w, name, sizeof name);
  return name;
}

// Builds real windows, which catches what reading the template can't: an unregistered class, a
// style the system refuses, or a client area of the wrong size.
TEST_F(CreatedDialogs, EveryTemplateCreatesWithItsControlsAndSize) {
  ASSERT_NE(host_, nullptr);
  for (const Dlg& d : kDialogs) {
    SCOPED_TRACE("dialog " + std::to_string(d.id));
    // Only templates with WS_CHILD get the host as parent; the others are created without an
    // owner. PlainProc answers TRUE to WM_INITDIALOG alone, which lets the system set the default
    // focus, and leaves the other messages to the default handling.
    HWND dlg = CreateDialogParamA(Self(), MAKEINTRESOURCEA(d.id),
                                  (d.style & WS_CHILD) ? host_ : nullptr, PlainProc, 0);
    ASSERT_NE(dlg, nullptr);
    // Template sizes are dialog units and describe the client area, so they are converted with the
    // dialog's own font and compared with the client rectangle, not the window's. With base units
    // of 6 by 13 pixels, the main window's 314 by 261 becomes 314*6/4 = 471 by 261*13/8 = 424.
    RECT want{0, 0, d.cx, d.cy};
    MapDialogRect(dlg, &want);
    RECT client{};
    GetClientRect(dlg, &client);
    EXPECT_EQ(client.right, want.right);
    EXPECT_EQ(client.bottom, want.bottom);
    for (const Ctl& c : kControls) {
      // GetDlgItem finds a control by identifier, so the unnamed ones, which share -1, can't be
      // told apart here. Their presence is checked on the template alone.
      if (c.dialog != d.id || c.id == U) continue;
      HWND w = GetDlgItem(dlg, c.id);
      ASSERT_NE(w, nullptr) << "control " << c.id;
      Template t = ReadTemplate(d.id);
      const Item* it = FindItem(t, c);
      ASSERT_NE(it, nullptr);
      EXPECT_EQ(lstrcmpiA(ClassOf(w).c_str(), it->cls.c_str()), 0)
          << "control " << c.id << " " << ClassOf(w);
      // Edit fields are left out here; their initial text is compared in the template by
      // ControlsHaveTheirKindTextPositionSizeAndStyle.
      if (c.text && c.kind != EditBox) {
        char text[512] = {};
        GetWindowTextA(w, text, sizeof text);
        EXPECT_STREQ(text, c.text) << "control " << c.id;
      }
    }
    DestroyWindow(dlg);
  }
}

// Radio buttons that form one group: the first has the tab stop, arrow keys
// move only among them, and they are in this tab order.
struct RadioGroup {
  // Identifiers in the order the arrow keys visit them, starting with the button that carries the
  // tab stop. The list must not be empty, as the test reads ids[0] at once.
  int dialog;
  std::vector<int> ids;
};

// The order is that of the template, not of the numbers: in dialog 204 "High" (1511) comes before
// "Low" (1510), and in 201 button 1206 stands third.
const RadioGroup kRadioGroups[] = {
    {201, {1201, 1202, 1206, 1204, 1205, 1203}},
    {202, {1301, 1302, 1303, 1304}},
    {204, {1501, 1502}},
    {204, {1504, 1505}},
    {204, {1506, 1507}},
    {204, {1511, 1510}},
    {204, {1513, 1512}},
    {204, {1508, 1509}},
    {301, {2207, 2208}},
    {302, {2103, 2104}},
};

TEST_F(CreatedDialogs, RadioButtonsFormTheirGroupsInTabOrder) {
  for (const RadioGroup& g : kRadioGroups) {
    SCOPED_TRACE("dialog " + std::to_string(g.dialog) + " group of " + std::to_string(g.ids[0]));
    HWND dlg = CreateDialogParamA(Self(), MAKEINTRESOURCEA(g.dialog), host_, PlainProc, 0);
    ASSERT_NE(dlg, nullptr);
    HWND first = GetDlgItem(dlg, g.ids[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(GetWindowLongA(first, GWL_STYLE) & WS_TABSTOP, 0);
    // Walk the group as the dialog manager does, keeping the radio buttons.
    std::vector<int> seen;
    HWND w = first;
    // GetNextDlgGroupItem wraps round from the last control of a group to its first, so coming
    // back to the start ends the walk. The limit of 20 cuts off a walk that keeps collecting
    // buttons without returning there; the longest group listed has six.
    do {
      const LONG bs = GetWindowLongA(w, GWL_STYLE) & 0x0F;
      // A group can hold other controls as well, so these are stepped over instead of ending the
      // walk.
      if (ClassOf(w) == "Button" && (bs == BS_RADIOBUTTON || bs == BS_AUTORADIOBUTTON))
        seen.push_back(GetDlgCtrlID(w));
      w = GetNextDlgGroupItem(dlg, w, FALSE);
    } while (w && w != first && seen.size() < 20);
    // Compares length and order as well as content. A missing WS_GROUP after the group would let
    // foreign radio buttons in, and one in the middle would cut the list short.
    EXPECT_EQ(seen, g.ids);
    DestroyWindow(dlg);
  }
}

// An up-down with UDS_AUTOBUDDY takes the window just before it in z-order as its field, which for
// a dialog is the preceding control of the template. Inserting a control between the two would
// attach the arrows to the wrong window.
TEST_F(CreatedDialogs, UpDownControlsAttachToTheFieldBeforeThem) {
  struct Pair {
    int dialog, spin, buddy;
  };
  const Pair pairs[] = {
      {204, 1517, 1516}, {204, 1520, 1519}, {204, 1523, 1522}, {204, 1526, 1525}, {306, 2402, 2401},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE("up-down " + std::to_string(p.spin));
    HWND dlg = CreateDialogParamA(Self(), MAKEINTRESOURCEA(p.dialog), host_, PlainProc, 0);
    ASSERT_NE(dlg, nullptr);
    HWND spin = GetDlgItem(dlg, p.spin);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(spin, UDM_GETBUDDY, 0, 0)),
              GetDlgItem(dlg, p.buddy));
    // The up-down writes its position into the field as a plain number.
    SendMessageA(spin, UDM_SETRANGE32, 0, 1000);
    // The range has to be widened first, since an up-down limits its position to the range and by
    // default runs only between 0 and 100. 1000 is the smallest value that would get a thousands
    // separator: without UDS_NOTHOUSANDS the field could read "1,000".
    SendMessageA(spin, UDM_SETPOS32, 0, 1000);
    char text[16] = {};
    GetDlgItemTextA(dlg, p.buddy, text, sizeof text);
    EXPECT_STREQ(text, "1000");
    DestroyWindow(dlg);
  }
}

// ---------------------------------------------------------------- menu

// The template's own states: the File items and the delay check marks are
// set each time a menu opens, so only the tool-tip switch starts checked and
// nothing starts greyed.
struct MenuRow {
  // Null takes precedence over the other fields: ExpectMenu checks such an item only for being a
  // separator and looks at neither id nor checked.
  const char* text;  // null: separator
  UINT id;           // 0: pop-up
  bool checked;
};

const MenuRow kFileMenu[] = {
    {"&Open...", 40001, false},
    {"&Save", 40002, false},
    {"Save &As...", 40003, false},
    {nullptr, 0, false},
    {"Configure &Multiple...", 40004, false},
    {"&Export...", 40005, false},
    {nullptr, 0, false},
    {"E&xit", 40006, false},
};
// "ToolTip &Delay" must stay the second row, because the test of the main menu fetches the delay
// pop-up as submenu 1 of this menu.
const MenuRow kHelpMenu[] = {
    {"Enable &ToolTips", 40012, true},
    {"ToolTip &Delay", 0, false},
    {nullptr, 0, false},
    {"QTX on the &Web", 40031, false},
    {"&Update Common Controls...", 40013, false},
    {nullptr, 0, false},
    {"&About xxxxCFG...", 40014, false},
};
// None is checked here although one delay applies at a time, as the rows describe the resource
// before any menu has been opened.
const MenuRow kDelayMenu[] = {
    {"100 ms", 40021, false},   {"250 ms", 40022, false},    {"500 ms", 40023, false},
    {"1 second", 40024, false}, {"2 seconds", 40025, false}, {"5 seconds", 40026, false},
};

template <size_t N>
void ExpectMenu(HMENU menu, const MenuRow (&rows)[N]) {
  // The array's length comes from the template argument, so adding a row is enough to change the
  // expected count. A null menu handle gives a count of -1 and fails here, before any item is
  // read.
  ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(N));
  for (size_t i = 0; i < N; ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    char text[128] = {};
    MENUITEMINFOA mi{};
    // Filled in afresh for each item, since the call overwrites cch with the length of the text it
    // found. Reusing that value would cut off a longer text that follows.
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    mi.dwTypeData = text;
    mi.cch = sizeof text;
    // TRUE selects by position. Separators and pop-ups have no command identifier that could be
    // used to find them.
    ASSERT_TRUE(GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &mi));
    if (!rows[i].text) {
      EXPECT_NE(mi.fType & MFT_SEPARATOR, 0u);
      continue;
    }
    EXPECT_STREQ(text, rows[i].text);
    // Zero stands for a pop-up, which must have a submenu; its own identifier is not compared. A
    // command must have the listed identifier and no submenu.
    if (rows[i].id) {
      EXPECT_EQ(mi.wID, rows[i].id);
      EXPECT_EQ(mi.hSubMenu, nullptr);
    } else {
      EXPECT_NE(mi.hSubMenu, nullptr);
    }
    EXPECT_EQ((mi.fState & MFS_CHECKED) != 0, rows[i].checked);
    EXPECT_EQ(mi.fState & (MFS_GRAYED | MFS_DISABLED), 0u) << "greyed";
  }
}

TEST(MainMenu, ItemsTextsCommandsAndCheckMarks) {
  // Loads a new copy from the resource, so the states seen are those of the template and not of a
  // running program.
  HMENU bar = LoadMenuA(Self(), MAKEINTRESOURCEA(IDR_MAIN_MENU));
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  char text[64] = {};
  GetMenuStringA(bar, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&File");
  GetMenuStringA(bar, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&Help");
  ExpectMenu(GetSubMenu(bar, 0), kFileMenu);
  HMENU help = GetSubMenu(bar, 1);
  ExpectMenu(help, kHelpMenu);
  ExpectMenu(GetSubMenu(help, 1), kDelayMenu);
  // The menu belongs to no window and must be freed here. DestroyMenu frees its submenus too, so
  // the handles taken with GetSubMenu need no call of their own.
  DestroyMenu(bar);
}

// ---------------------------------------------------------------- version information

TEST(VersionInformation, FixedPartAndEveryValue) {
  // The version resource is read from the running executable's own file, not from the loaded
  // image.
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> data(size);
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, data.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  // The pointers VerQueryValueA returns lead into data and are not freed separately. They are
  // valid as long as the vector lives and isn't resized.
  ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &len));
  // Each half packs two 16-bit numbers, high word first: 0x00020000 is 2 and 0, and with the LS
  // half at 0 the version reads 2.0.0.0.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &len));
  // One language entry is two WORDs, four bytes, so this guards the two reads below.
  ASSERT_GE(len, 4u);
  // Language 0x0409 is US English and 0x04E4 is 1252, the Western code page. The same pair in
  // hexadecimal forms the block name 040904E4 in the keys below, so the two must agree for the
  // strings to be found through the translation.
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 0x04E4);

  struct Value {
    const char* name;
    const char* text;
  };  // null text: any non-empty text
  const Value values[] = {
      {"ProductVersion", "2.00"},
      {"FileVersion", "2, 0, 0, 0"},
      {"ProductName", "62811CFG"},
      {"InternalName", "62811CFG"},
      {"FileDescription", "62811CFG"},
      {"OriginalFilename", "62811CFG.exe"},
      {"Comments", "QVD62811 LCD/USB Companion Chip Configuration Utility."},
      {"PrivateBuild", ""},
      {"SpecialBuild", ""},
      {"CompanyName", nullptr},
      {"LegalCopyright", nullptr},
      {"LegalTrademarks", nullptr},
  };
  for (const Value& v : values) {
    SCOPED_TRACE(v.name);
    char* text = nullptr;
    const std::string key = std::string("\\StringFileInfo\\040904E4\\") + v.name;
    ASSERT_TRUE(VerQueryValueA(data.data(), key.c_str(), reinterpret_cast<void**>(&text), &len));
    // A length of zero is taken as an empty string without reading through the pointer.
    // PrivateBuild and SpecialBuild are expected to be present but empty, hence the query itself
    // must succeed for them as well.
    const std::string got = len ? std::string(text) : std::string();
    if (v.text) {
      EXPECT_EQ(got, v.text);
    } else {
      EXPECT_FALSE(got.empty());
    }
  }
}

// ---------------------------------------------------------------- artwork and updater

#pragma pack(push, 2)
struct GroupIconEntry {
  // Matches the stored entry byte for byte: four bytes, two WORDs, a DWORD and a WORD make 14.
  // Without the packing of 2 the compiler would round the size up to 16, and copying sizeof e
  // would run into the next entry.
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST(Artwork, IconHoldsThreeImages) {
  // The type is given by number through the A macro, because RT_GROUP_ICON follows the UNICODE
  // setting while FindResourceA takes a narrow pointer.
  HRSRC group =
      FindResourceA(Self(), MAKEINTRESOURCEA(IDI_MAIN), MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */);
  ASSERT_NE(group, nullptr);
  const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(Self(), group)));
  WORD count = 0;
  // The directory starts with three WORDs, reserved, type and count, so the count is at byte 4 and
  // the first entry at byte 6.
  std::memcpy(&count, dir + 4, 2);
  ASSERT_EQ(count, 3);
  struct Want {
    int size, colours, bits;
  };
  // The 48 pixel image has 0 colours because the field is a single byte and can't hold 256; its
  // depth is given by the 8 bits. The order is that of the directory and is checked too.
  const Want want[] = {{32, 16, 4}, {16, 16, 4}, {48, 0, 8}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("image " + std::to_string(i));
    GroupIconEntry e;
    // The entries follow each other without gaps, at bytes 6, 20 and 34.
    std::memcpy(&e, dir + 6 + 14 * i, sizeof e);
    EXPECT_EQ(e.width, want[i].size);
    EXPECT_EQ(e.height, want[i].size);
    EXPECT_EQ(e.colours, want[i].colours);
    // The image itself agrees with its directory entry.
    HRSRC image = FindResourceA(Self(), MAKEINTRESOURCEA(e.id), MAKEINTRESOURCEA(3) /* RT_ICON */);
    ASSERT_NE(image, nullptr);
    BITMAPINFOHEADER bih;
    std::memcpy(&bih, LockResource(LoadResource(Self(), image)), sizeof bih);
    EXPECT_EQ(bih.biWidth, want[i].size);
    // An icon's header counts the colour image and the mask stacked on top of each other, so the
    // 32 pixel image states a height of 64.
    EXPECT_EQ(bih.biHeight, 2 * want[i].size);
    EXPECT_EQ(bih.biBitCount, want[i].bits);
    HICON icon = static_cast<HICON>(
        LoadImageA(Self(), MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON, want[i].size, want[i].size, 0));
    EXPECT_NE(icon, nullptr);
    DestroyIcon(icon);
  }
}

TEST(Artwork, AboutPicturesAre84By79At8BitsWith256Colours) {
  std::vector<BYTE> pixels[2];
  for (int i = 0; i < 2; ++i) {
    const int id = i == 0 ? IDB_ABOUT_LOGO : IDB_ABOUT_ALTERNATE;
    SCOPED_TRACE("bitmap " + std::to_string(id));
    HRSRC found = FindResourceA(Self(), MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    ASSERT_NE(found, nullptr);
    const auto* bits = static_cast<const BYTE*>(LockResource(LoadResource(Self(), found)));
    BITMAPINFOHEADER bih;
    // A bitmap resource starts directly with the info header; the file header of a .bmp file is
    // not stored.
    std::memcpy(&bih, bits, sizeof bih);
    EXPECT_EQ(bih.biWidth, 84);
    EXPECT_EQ(bih.biHeight, 79);
    EXPECT_EQ(bih.biBitCount, 8);
    // Zero means the full number of colours for the depth, which at 8 bits is 256, so both values
    // describe the same palette.
    EXPECT_TRUE(bih.biClrUsed == 0 || bih.biClrUsed == 256) << bih.biClrUsed;
    // The pixels follow the header and 256 palette entries of four bytes. With the usual 40-byte
    // header that is 40 + 1024 = 1064.
    const size_t offset = bih.biSize + 256 * 4;
    // 84 is a multiple of four, so the rows need no padding and the pixels take 84 * 79 = 6636
    // bytes, 7700 in all with a 40-byte header. This must stay an ASSERT placed before the copy
    // below, which relies on that many bytes being there.
    ASSERT_EQ(SizeofResource(Self(), found), offset + 84 * 79);
    pixels[i].assign(bits + offset, bits + offset + 84 * 79);
    // Loaded as a section, the way the About box loads it.
    HBITMAP bmp = static_cast<HBITMAP>(
        LoadImageA(Self(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(bmp, nullptr);
    DIBSECTION ds{};
    // GetObjectA fills a whole DIBSECTION only for a bitmap made as a section; for an ordinary one
    // it returns the smaller size of BITMAP. The returned size thus proves the kind of bitmap as
    // well as success.
    ASSERT_EQ(GetObjectA(bmp, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidth, 84);
    EXPECT_EQ(ds.dsBm.bmHeight, 79);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
    DeleteObject(bmp);
  }
  // Guards against the same picture being linked under both identifiers. Only the pixels are
  // compared, not the palettes.
  EXPECT_NE(pixels[0], pixels[1]);
}

TEST(Artwork, UpdaterResourceIsAProgram) {
  HRSRC found = FindResourceA(Self(), MAKEINTRESOURCEA(IDR_COMCTL_UPDATE), RT_QVD_BINARY);
  ASSERT_NE(found, nullptr);
  const DWORD size = SizeofResource(Self(), found);
  // 64 bytes is the size of the DOS header that opens a Windows program. Anything no longer than
  // that could hold nothing else.
  ASSERT_GT(size, 64u);
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(Self(), found)));
  // The length is given because the bytes are binary data, not a terminated string.
  EXPECT_EQ(std::string(bytes, 2), "MZ");
#ifdef QVD_NO_UPDATE_PACKAGE
  // Without a package the build carries its own note program, which says so.
  const std::string note = "carries no common-controls update package";
  // The string is built with the resource's full size, so zero bytes inside the program don't end
  // the search early.
  EXPECT_NE(std::string(bytes, size).find(note), std::string::npos);
#endif
}

}  // namespace
