// The Diagnostics box rules, the field readers, the TempBuffer ring and the
// progress-bar slider.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "gui_fixture.h"
#include "ui/framework/field_readers.h"
#include "ui/framework/slider.h"
#include "ui/framework/temp_buffer.h"

namespace qvd::test {
namespace {

// One call of WriteDiagnostics, with an optional change of PendingInputError just before it. A
// case runs its steps in order on the same box, so a later step meets whatever message the earlier
// ones retained.
struct DiagStep {
  int Pending;  // PendingInputError before the call; -1 leaves it as it is
  int Source;
  unsigned Flags;
  const char* Message;  // nullptr: no message
};

// The steps of one rule and the state expected after the last of them. What the box shows between
// two steps is not compared, so a rule about an intermediate state needs a case of its own that
// stops there.
struct DiagCase {
  const char* Name;
  std::vector<DiagStep> Steps;
  const char* Box;  // as the box holds it, CR LF line ends
  bool Highlighted;
};

TEST_F(MainWindowTest, DiagnosticsBoxFollowsItsRules) {
  // Source ids matter here because a retained message belongs to the control that wrote it. For
  // example, 1516 writes "Note: A."; an empty update from 1519 still shows it and a second one
  // clears it, while an empty update from 1516 itself clears it at once.
  const DiagCase cases[] = {
      {"nothing to say", {{-1, 1102, DIAG_FORCE, nullptr}}, "", false},
      {"error message", {{-1, 1208, DIAG_ERROR, "ERROR: bad!\n"}}, "ERROR: bad!", true},
      {"update note kept for one more change",
       {{-1, 1516, DIAG_UPDATE, "Note: A.\n"}, {-1, 1519, DIAG_UPDATE, nullptr}},
       "Note: A.",
       false},
      {"update note gone after two changes",
       {{-1, 1516, DIAG_UPDATE, "Note: A.\n"},
        {-1, 1519, DIAG_UPDATE, nullptr},
        {-1, 1519, DIAG_UPDATE, nullptr}},
       "",
       false},
      {"owner's next change drops its note",
       {{-1, 1516, DIAG_UPDATE, "Note: A.\n"}, {-1, 1516, DIAG_UPDATE, nullptr}},
       "",
       false},
      {"newest message above the retained one",
       {{-1, 1516, DIAG_KEEP, "first\n"}, {-1, 1519, DIAG_UPDATE, "second\n"}},
       "second\r\nfirst",
       false},
      {"equal message shown once",
       {{-1, 1516, DIAG_KEEP, "same\n"}, {-1, 1519, DIAG_UPDATE, "same\n"}},
       "same",
       false},
      {"transient message not retained",
       {{-1, 1516, DIAG_UPDATE | DIAG_TRANSIENT, "once\n"}, {-1, 1519, DIAG_UPDATE, nullptr}},
       "",
       false},
      {"error without keep is not retained",
       {{-1, 1516, DIAG_ERROR, "ERROR: x!\n"}, {-1, 1519, DIAG_UPDATE, nullptr}},
       "",
       false},
      {"force drops the retained message",
       {{-1, 1516, DIAG_KEEP, "kept\n"}, {-1, 1519, DIAG_FORCE, nullptr}},
       "",
       false},
      {"pending error on another control holds the box",
       {{-1, 1208, DIAG_ERROR, "ERROR: held!\n"}, {1208, 1519, DIAG_UPDATE, "other\n"}},
       "ERROR: held!",
       true},
      {"the erring control itself gets through",
       {{-1, 1208, DIAG_ERROR, "ERROR: held!\n"}, {1208, 1208, DIAG_UPDATE, nullptr}},
       "",
       false},
      {"force gets through a pending error",
       {{-1, 1208, DIAG_ERROR, "ERROR: held!\n"}, {1208, 1102, DIAG_FORCE, "opened\n"}},
       "opened",
       false},
      {"keep wins over transient",
       {{-1, 1516, DIAG_KEEP | DIAG_TRANSIENT, "kept\n"}, {-1, 1519, DIAG_UPDATE, nullptr}},
       "kept",
       false},
      {"an equal message leaves the retained one with its owner",
       {{-1, 1516, DIAG_KEEP, "same\n"},
        {-1, 1519, DIAG_UPDATE, "same\n"},
        {-1, 1520, DIAG_UPDATE, nullptr}},
       "same",
       false},
      {"a kept error stays highlighted only while it is new",
       {{-1, 1516, DIAG_ERROR | DIAG_KEEP, "ERROR: kept!\n"}, {-1, 1519, DIAG_UPDATE, nullptr}},
       "ERROR: kept!",
       false},
      {"only one final line feed goes",
       {{-1, 1516, DIAG_ERROR, "ERROR: a!\n\n"}},
       "ERROR: a!\r\n",
       true},
      {"closing ignores every unforced rewrite",
       {{-1, 1516, DIAG_UPDATE, "before\n"}, {ClosingMarker, 1519, DIAG_UPDATE, "late\n"}},
       "before",
       false},
  };
  for (const DiagCase& c : cases) {
    // The cases share one window, so the retained message and the text in the box are both cleared
    // first. Otherwise a case that expects the old text to stay could pass or fail on what its
    // predecessor left.
    ResetDiagnostics();
    SetWindowTextA(GetDlgItem(MainWindow, 1102), "");
    for (const DiagStep& step : c.Steps) {
      // Set directly, without going through a refused entry, so that a step can put any control,
      // or the closing marker, in the way of the write that follows.
      if (step.Pending >= 0) PendingInputError = step.Pending;
      if (step.Message != nullptr) {
        // The text goes in as an argument of "%s", not as the format, so a percent sign in a
        // case's message would be shown as it stands.
        WriteDiagnostics(step.Source, step.Flags, "%s", step.Message);
      } else {
        // Having no message is expressed by a null format. Passing a null string to "%s" would be
        // a different call.
        WriteDiagnostics(step.Source, step.Flags, nullptr);
      }
    }
    EXPECT_EQ(DiagnosticsText(), c.Box) << c.Name;
    EXPECT_EQ(DiagnosticsHighlighted, c.Highlighted) << c.Name;
  }
}

TEST_F(MainWindowTest, RetainedMessageKeepsItsFirst255Characters) {
  std::string note(300, 'n');
  // Every tenth character becomes a digit that counts up, for example '5' at index 250 and '9' at
  // 290. With a uniform text, a piece cut from the wrong place would look the same as the right
  // one.
  for (std::size_t i = 0; i < note.size(); i += 10) note[i] = static_cast<char>('0' + i / 10 % 10);
  WriteDiagnostics(1516, DIAG_KEEP, "%s", note.c_str());
  EXPECT_EQ(DiagnosticsText(), note) << "shown whole the first time";
  // With no message of its own, this call shows only what was retained from 1516. That is the
  // first 255 of the 300 characters, indexes 0 to 254, so the full text survives only in the first
  // display.
  WriteDiagnostics(1519, DIAG_UPDATE, nullptr);
  EXPECT_EQ(DiagnosticsText(), note.substr(0, 255));
}

TEST_F(MainWindowTest, ConfigurationErrorsFollowTheMessageAndHighlight) {
  Config->SetSetting(33, 2);  // Software Power Save on a reserved value
  WriteDiagnostics(1601, DIAG_UPDATE, "Note: changed.\n");
  EXPECT_EQ(DiagnosticsText(),
            "Note: changed.\r\nERROR: SW Power Save is set to a RESERVED value of 2.");
  EXPECT_TRUE(DiagnosticsHighlighted);
  // The stored copy keeps bare line feeds where the box holds CR LF, so the two texts cannot be
  // compared with each other directly.
  EXPECT_STREQ(LastDiagnosticsText,
               "Note: changed.\nERROR: SW Power Save is set to a RESERVED value of 2.");
  // The box is painted yellow while highlighted, button face otherwise, in
  // dark blue either way, asked as an edit or as a read-only one.
  HWND box = GetDlgItem(MainWindow, 1102);
  HDC dc = GetDC(box);
  // Asks the main window for the colours of a control, as the system does before painting it. The
  // odd colours are set first so that later checks see what the handler wrote and not values left
  // in the device context by the previous call.
  const auto paint = [&](UINT message, HWND control) {
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkColor(dc, RGB(4, 5, 6));
    return reinterpret_cast<HBRUSH>(SendMessageA(MainWindow, message, reinterpret_cast<WPARAM>(dc),
                                                 reinterpret_cast<LPARAM>(control)));
  };
  for (const UINT message : {WM_CTLCOLORSTATIC, WM_CTLCOLOREDIT}) {
    LOGBRUSH colour = {};
    // The call to paint must come before the two colour checks below, since it is what changes the
    // device context. The brush is opened with GetObjectA because only its colour is expected, not
    // a particular handle.
    GetObjectA(paint(message, box), sizeof colour, &colour);
    EXPECT_EQ(colour.lbColor, RGB(255, 255, 0)) << message;
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 0)) << message;
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 175)) << message;
  }
  // The text colour starts at RGB(1, 2, 3) again, so dark blue here could only come from the
  // handler treating the tab strip like the box.
  paint(WM_CTLCOLORSTATIC, TabControl);
  EXPECT_NE(GetTextColor(dc), RGB(0, 0, 175)) << "other controls keep their colours";
  Config->SetSetting(33, 3);
  // Changing the setting does not itself rewrite the box in this test; the configuration errors
  // and the highlight are worked out afresh by this write, which brings no message.
  WriteDiagnostics(1601, DIAG_UPDATE, nullptr);
  EXPECT_FALSE(DiagnosticsHighlighted);
  for (const UINT message : {WM_CTLCOLORSTATIC, WM_CTLCOLOREDIT}) {
    // Here the handle itself is compared: the answer must be the system's own button-face brush,
    // not merely one of the same colour.
    EXPECT_EQ(paint(message, box), GetSysColorBrush(COLOR_BTNFACE)) << message;
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_BTNFACE)) << message;
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 175)) << message;
  }
  ReleaseDC(box, dc);
}

// Counts reports instead of showing them, so the test can prove that loading an outdated panel
// file raises none.
struct NoBoxes : Reporter {
  void Report(Kind, const char*) override { ++Errors; }
  int Errors = 0;
};

TEST_F(MainWindowTest, PanelFileVersionErrorStaysInTheBox) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qvd-ui-panels";
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so the file is closed at the end of this statement, before the list
  // reads it.
  std::ofstream(dir / "PANELS.DEF") << "";  // no VERSION line: version 1
  PanelList list;
  NoBoxes reporter;
  list.LoadPanelFileFrom(dir.string(), reporter);
  // Removed before the assertion below, which leaves the test when it fails and would otherwise
  // leave the folder behind.
  std::filesystem::remove_all(dir);
  ASSERT_EQ(reporter.Errors, 0);
  // Hands over the address of a local list. It has to be withdrawn with SetPanels(nullptr) before
  // the test body ends, because the fixture closes the main window only after the list is gone.
  SetPanels(&list);
  WriteDiagnostics(1516, DIAG_UPDATE, "Note: A.\n");
  EXPECT_EQ(DiagnosticsText(),
            "Note: A.\r\nERROR: Version 2 of PANELS.DEF is required (you are currently using "
            "version 1).");
  EXPECT_TRUE(DiagnosticsHighlighted);
  SetPanels(nullptr);
  // Comes from 1516, the owner of the note, so the note goes at once; with no panel list set, the
  // version error goes as well, and the box ends up empty.
  WriteDiagnostics(1516, DIAG_UPDATE, nullptr);
  EXPECT_EQ(DiagnosticsText(), "");
  EXPECT_FALSE(DiagnosticsHighlighted);
}

TEST_F(MainWindowTest, RefusedEntryNamesTheSettingRestoresTheValueAndHoldsTheFocus) {
  const struct {
    int Tab;
    int Control;
    const char* Typed;
    bool WithRange;
    const char* Box;
    const char* Restored;  // the current value's text
  } cases[] = {
      {4, 1602, "-1", false, "ERROR: \"-1\" is not a valid LCD Pwr On Time!", "0"},
      {3, 1514, "20", true, "ERROR: \"20\" is not a valid Horz Size (must be between 32 and 1024)!",
       "320"},
      {3, 1514, "1030", true,
       "ERROR: \"1030\" is not a valid Horz Size (must be between 32 and 1024)!", "320"},
      {4, 1603, "5 s", true,
       "ERROR: \"5 s\" is not a valid LCD Pwr Off Time (must be between 0 and 0)!", "500"},
  };
  for (const auto& c : cases) {
    ClickTab(c.Tab);
    ASSERT_EQ(TabCtrl_GetCurSel(TabControl), c.Tab) << c.Typed;
    // Looked up only after the click, because CurrentPage changes with the tab and the control is
    // a child of the page.
    HWND control = GetDlgItem(CurrentPage, c.Control);
    ASSERT_NE(control, nullptr) << c.Control;
    SetWindowTextA(control, c.Typed);
    RefuseEntry(c.Control, c.WithRange);
    EXPECT_EQ(DiagnosticsText(), c.Box);
    EXPECT_TRUE(DiagnosticsHighlighted) << c.Typed;
    EXPECT_EQ(PendingInputError, c.Control);
    EXPECT_EQ(WindowText(control), c.Restored) << c.Typed;
    // Start values that no full selection can produce: if the control left them alone, the check
    // for a start of 0 would fail.
    DWORD start = 1, end = 0;
    // A combo box reports the selection of its edit part through its own message, while a plain
    // edit control answers EM_GETSEL. The table may therefore name either kind.
    if (HasWindowClass(control, "COMBOBOX")) {
      SendMessageA(control, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    } else {
      SendMessageA(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    }
    EXPECT_EQ(start, 0u) << c.Typed;
    EXPECT_EQ(end, std::strlen(c.Restored)) << c.Typed << ": all of it selected";
    // Tries to leave the refused control. Pump then runs the waiting messages, so that a focus
    // change posted in answer has happened before the focus is read.
    SetFocus(TabControl);
    Pump();
    HWND focus = GetFocus();
    // In a combo box with an edit part the focus lies in that child window, so a child of the
    // control counts as the control.
    EXPECT_TRUE(focus == control || IsChild(control, focus)) << c.Typed << ": focus held there";
    // Ends the refusal, so the next case can change tabs and starts with an empty box.
    AcceptEntry(c.Control);
    EXPECT_EQ(DiagnosticsText(), "") << "accepted: the error line goes";
  }
}

TEST_F(MainWindowTest, WhileClosingOnlyARefusalRewritesTheBox) {
  ClickTab(4);
  HWND edit = GetDlgItem(CurrentPage, 1602);
  ASSERT_NE(edit, nullptr);
  // Puts the program in its closing state without closing the window. The ordinary note is then
  // ignored, but the refusal is written and replaces the marker with the control's id, 1602.
  PendingInputError = ClosingMarker;
  WriteDiagnostics(1602, DIAG_UPDATE, "Note: late.\n");
  EXPECT_EQ(DiagnosticsText(), "");
  SetWindowTextA(edit, "x");
  RefuseEntry(1602, false);
  EXPECT_EQ(DiagnosticsText(), "ERROR: \"x\" is not a valid LCD Pwr On Time!");
  EXPECT_EQ(PendingInputError, 1602);
}

TEST(FieldReaders, ReadDigitsBlanksAndPointsAndRefuseTheRest) {
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 100, 20, parent,
                              reinterpret_cast<HMENU>(300), GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(edit, nullptr);
  // Blanks are accepted in front but not behind or between digits. Nine digits are not refused:
  // the value keeps its low 32 bits, so 123456789 gives 0x23456789.
  const struct {
    const char* Text;
    bool Read;
    std::uint32_t Value;
  } hex[] = {
      {"  00d0000", true, 0xD0000},
      {"D0000 ", false, 0},
      {"0x100", false, 0},
      {"", true, 0},
      {"fFfF0020", true, 0xFFFF0020},
      {"123456789", true, 0x23456789},
      {"-1", false, 0},
      {"   ", true, 0},
      {"12 34", false, 0},
      // Only the first 39 characters are read.
      {"                                      ABCD", true, 0xA},
  };
  for (const auto& c : hex) {
    SetWindowTextA(edit, c.Text);
    // A marker value, so that a refused text can be shown to leave the output untouched and not
    // set it to zero.
    std::uint32_t value = 0xA5A5A5A5;
    EXPECT_EQ(ReadHexField(parent, 300, &value), c.Read) << c.Text;
    EXPECT_EQ(value, c.Read ? c.Value : 0xA5A5A5A5) << c.Text;
  }
  // Thousandths holds the whole number scaled by 1000, not just the fraction, and further digits
  // are cut off: 12.3456 gives 12345. In "1.2.3" both fractions count from the tenths, 1000 + 200
  // + 300 = 1500. 4294967.296 scales to exactly 2 to the power 32, which wraps to 0.
  const struct {
    const char* Text;
    bool Read;
    std::uint32_t Integer;
    std::uint32_t Thousandths;
  } decimal[] = {
      {"12.3456", true, 12, 12345},
      {"7 5", true, 75, 75000},
      {"8.", true, 8, 8000},
      {".5", true, 0, 500},
      {"-3", false, 0, 0},
      {"1e3", false, 0, 0},
      {"", true, 0, 0},
      {"  25.175", true, 25, 25175},
      {"1.2.3", true, 1, 1500},  // a second point starts the fraction again
      {"0.0009", true, 0, 0},
      {" 1 . 5 ", true, 1, 1500},
      {"+5", false, 0, 0},
      {"4294967.296", true, 4294967, 0},  // 32 bits
      // Only the first 39 characters are read.
      {"1                                      2345", true, 1, 1000},
  };
  for (const auto& c : decimal) {
    SetWindowTextA(edit, c.Text);
    std::uint32_t integer = 0xA5A5A5A5;
    std::uint32_t thousandths = 0xA5A5A5A5;
    EXPECT_EQ(ReadDecimalField(parent, 300, &integer, &thousandths), c.Read) << c.Text;
    EXPECT_EQ(integer, c.Read ? c.Integer : 0xA5A5A5A5) << c.Text;
    EXPECT_EQ(thousandths, c.Read ? c.Thousandths : 0xA5A5A5A5) << c.Text;
  }
  // Either output may be left out.
  SetWindowTextA(edit, "3.25");
  std::uint32_t thousandths = 0;
  EXPECT_TRUE(ReadDecimalField(parent, 300, nullptr, &thousandths));
  EXPECT_EQ(thousandths, 3250u);

  // A combo box with a selected item is read from the item.
  HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWN, 0, 30, 100, 80, parent,
                               reinterpret_cast<HMENU>(301), GetModuleHandleA(nullptr), nullptr);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Auto"));
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("33.000"));
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  std::uint32_t integer = 0;
  EXPECT_TRUE(ReadDecimalField(parent, 301, &integer, &thousandths));
  EXPECT_EQ(integer, 33u);
  EXPECT_EQ(thousandths, 33000u);
  // Both items are read through the same call, so the refusal of "Auto" shows that an item's text
  // passes the same checks as typed text.
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  EXPECT_FALSE(ReadDecimalField(parent, 301, &integer, &thousandths)) << "Auto is no number";
  DestroyWindow(parent);
}

TEST(TempBufferRing, HandsOutTwentyFourBuffersInTurn) {
  // Starts from an empty ring, since the counts below depend on which slot comes next and on no
  // slot having an older, larger buffer.
  FreeTempBuffers();
  char* first = TempBuffer();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(TempBufferSize(first), 1024u);
  std::strcpy(first, "kept");
  // With the first request and the one after this loop, these 22 make a full round of 24, and none
  // of them may come back to the first slot.
  for (int i = 0; i < 22; ++i) EXPECT_NE(TempBuffer(100), first);
  char* big = TempBuffer(5000);  // the 24th
  EXPECT_EQ(TempBufferSize(big), 5000u);
  EXPECT_STREQ(first, "kept") << "valid until 24 further requests";
  EXPECT_EQ(TempBuffer(), first) << "the 25th request reuses the first slot";
  // The slot still held "kept", so a reused buffer is handed out as an empty string.
  EXPECT_EQ(first[0], '\0');
  for (int i = 0; i < 22; ++i) TempBuffer();
  char* again = TempBuffer();  // the slot of the big buffer, default size
  EXPECT_EQ(TempBufferSize(again), 1024u);
  // These 23 requests pass over all the other slots, so the next one lands on the slot that was
  // handed out as again, whose buffer has 1024 bytes.
  for (int i = 0; i < 23; ++i) TempBuffer();
  char* grown = TempBuffer(2000);  // slot 0 again: 1024 bytes are too few
  EXPECT_EQ(TempBufferSize(grown), 2000u);
  for (int i = 0; i < 23; ++i) TempBuffer(100);
  // A request of 1500 keeps the 2000-byte buffer, address included. The default request above was
  // different: it brought the 5000-byte slot back to 1024.
  char* kept = TempBuffer(1500);
  EXPECT_EQ(kept, grown) << "a buffer big enough for a larger request is kept";
  EXPECT_EQ(TempBufferSize(kept), 2000u);
  // A pointer that the ring did not hand out has the size 0.
  char local[8];
  EXPECT_EQ(TempBufferSize(local), 0u);
  FreeTempBuffers();
}

// A parent that records what the slider tells it.
struct SliderParent {
  // The low word of wParam is the scroll code and the high word the position, so only 16 bits of a
  // position arrive here. The sending bar comes in lParam.
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_VSCROLL) {
      Code = LOWORD(wParam);
      Position = HIWORD(wParam);
      From = reinterpret_cast<HWND>(lParam);
      ++Count;
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
  // Static, because a window procedure has no object to write to. The values outlive a test, and
  // SetUp resets only Count, so Code, Position and From mean something only once Count has risen.
  static inline int Code = -1;
  static inline int Position = -1;
  static inline HWND From = nullptr;
  static inline int Count = 0;
};

class SliderTest : public MainWindowTest {
 protected:
  void SetUp() override {
    // Must run before Bar is created: the main window installs the slider, and only progress bars
    // made while it is installed answer MSG_SLIDER_ATTACH.
    MainWindowTest::SetUp();
    WNDCLASSA cls = {};
    cls.lpfnWndProc = SliderParent::Proc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "QvdSliderParent";
    // From the second test on, the class already exists and this call fails, which does not
    // matter: the window below is created from the first registration.
    RegisterClassA(&cls);
    Parent = CreateWindowExA(0, cls.lpszClassName, "", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr,
                             cls.hInstance, nullptr);
    Bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 8, Parent,
                          reinterpret_cast<HMENU>(500), cls.hInstance, nullptr);
    Buddy = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 20, 60, 20, Parent,
                            reinterpret_cast<HMENU>(501), cls.hInstance, nullptr);
    RECT client;
    GetClientRect(Bar, &client);
    // The expected positions in the tests are worked out for a client area of 100 pixels, one
    // percent of the range for each pixel. A border would shift them all.
    ASSERT_EQ(client.right - client.left, 100);
    SliderParent::Count = 0;
  }
  void TearDown() override {
    DestroyWindow(Parent);
    MainWindowTest::TearDown();
  }
  // Sends the message straight to the bar, so the real pointer plays no part. x may be negative:
  // it travels as a 16-bit word that the bar has to read as signed.
  static void Mouse(HWND bar, UINT message, int x) {
    SendMessageA(bar, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, 4));
  }
  HWND Parent = nullptr;
  HWND Bar = nullptr;
  HWND Buddy = nullptr;
};

TEST_F(SliderTest, DraggingSetsStepRoundedPositionsAndTellsTheParent) {
  ASSERT_EQ(SendMessageA(Bar, MSG_SLIDER_ATTACH, 1, reinterpret_cast<LPARAM>(Buddy)), 1);
  SendMessageA(Bar, PBM_SETRANGE32, 2, 32);
  SendMessageA(Bar, PBM_SETSTEP, 8, 0);
  const struct {
    UINT Message;
    int X;
    int Position;
  } drag[] = {
      {WM_LBUTTONDOWN, 0, 8},                            // 2 rounded up to the step
      {WM_MOUSEMOVE, 50, 24},                            // 17 rounded up
      {WM_MOUSEMOVE, 100, 32}, {WM_MOUSEMOVE, 160, 32},  // beyond the right end
      {WM_MOUSEMOVE, -20, 8},                            // beyond the left end
  };
  // The pointer is first clamped to the bar, then mapped to the range and rounded up to a multiple
  // of the step. At x 50, 2 + 30 * 50 / 100 = 17, which becomes 24; at x -20 it is 2, which
  // becomes 8.
  for (const auto& step : drag) {
    Mouse(Bar, step.Message, step.X);
    EXPECT_EQ(SendMessageA(Bar, PBM_GETPOS, 0, 0), step.Position) << step.X;
    EXPECT_EQ(WindowText(Buddy), std::to_string(step.Position)) << step.X;
    EXPECT_EQ(SliderParent::Code, SB_THUMBPOSITION);
    EXPECT_EQ(SliderParent::Position, step.Position) << step.X;
    EXPECT_EQ(SliderParent::From, Bar);
  }
  EXPECT_EQ(GetCapture(), Bar);
  EXPECT_EQ(GetFocus(), Buddy);
  // The release sets no position of its own: x 30 would give 11, rounded up to 16, but the bar is
  // still at 8 below.
  Mouse(Bar, WM_LBUTTONUP, 30);
  EXPECT_NE(GetCapture(), Bar);
  DWORD start = 1, end = 0;
  SendMessageA(Buddy, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 1u) << "the buddy's text, 8, is selected";
  // Remembered after the release, so that a notification caused by the stray move would show even
  // if the position stayed the same.
  const int told = SliderParent::Count;
  Mouse(Bar, WM_MOUSEMOVE, 90);
  EXPECT_EQ(SendMessageA(Bar, PBM_GETPOS, 0, 0), 8) << "no drag after the release";
  EXPECT_EQ(SliderParent::Count, told);
}

TEST_F(SliderTest, StepOneFollowsThePointerExactly) {
  SendMessageA(Bar, MSG_SLIDER_ATTACH, 1, reinterpret_cast<LPARAM>(Buddy));
  SendMessageA(Bar, PBM_SETRANGE32, 0, 200);
  // No step is sent in this test and the positions come out unrounded: on a range of 0 to 200 each
  // pixel counts 2, so x 37 gives 74.
  const struct {
    int X;
    int Position;
  } cases[] = {{0, 0}, {37, 74}, {99, 198}, {100, 200}};
  // The moves count only during a drag, which this press begins.
  Mouse(Bar, WM_LBUTTONDOWN, 0);
  for (const auto& c : cases) {
    Mouse(Bar, WM_MOUSEMOVE, c.X);
    EXPECT_EQ(SendMessageA(Bar, PBM_GETPOS, 0, 0), c.Position) << c.X;
    EXPECT_EQ(WindowText(Buddy), std::to_string(c.Position));
  }
  // The drag is still going on here, with no button release sent; cancelling must give up the
  // capture as a release would.
  SendMessageA(Bar, WM_CANCELMODE, 0, 0);
  EXPECT_NE(GetCapture(), Bar);
}

TEST_F(SliderTest, UnattachedBarsAndBarsUnderAnotherCaptureIgnoreTheMouse) {
  SendMessageA(Bar, PBM_SETRANGE32, 0, 100);
  Mouse(Bar, WM_LBUTTONDOWN, 50);
  EXPECT_EQ(SendMessageA(Bar, PBM_GETPOS, 0, 0), 0);
  EXPECT_EQ(SliderParent::Count, 0);
  EXPECT_NE(GetCapture(), Bar);
  Mouse(Bar, WM_LBUTTONUP, 50);

  SendMessageA(Bar, MSG_SLIDER_ATTACH, 1, reinterpret_cast<LPARAM>(Buddy));
  // Another window now owns the mouse. The attached bar must neither start a drag nor take the
  // capture away from it.
  SetCapture(Parent);
  Mouse(Bar, WM_LBUTTONDOWN, 50);
  EXPECT_EQ(SendMessageA(Bar, PBM_GETPOS, 0, 0), 0);
  EXPECT_EQ(SliderParent::Count, 0);
  EXPECT_EQ(GetCapture(), Parent);
  // The capture belongs to the whole thread, so it is given back before the next test.
  ReleaseCapture();
}

}  // namespace
}  // namespace qvd::test

namespace qvd::test {
namespace {

TEST_F(SliderTest, RemovalGivesLaterBarsThePlainBehaviourBack) {
  EXPECT_FALSE(InstallSlider()) << "already installed by the main window";
  ASSERT_TRUE(RemoveSlider());
  EXPECT_FALSE(RemoveSlider());
  // Made after the removal, so it is an ordinary progress bar: it answers the attach message with
  // 0 and ignores the press.
  HWND plain = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 0, 40, 100, 8, Parent, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  EXPECT_EQ(SendMessageA(plain, MSG_SLIDER_ATTACH, 1, reinterpret_cast<LPARAM>(Buddy)), 0);
  SendMessageA(plain, PBM_SETRANGE32, 0, 100);
  Mouse(plain, WM_LBUTTONDOWN, 50);
  EXPECT_EQ(SendMessageA(plain, PBM_GETPOS, 0, 0), 0);
  EXPECT_EQ(SliderParent::Count, 0);
  Mouse(plain, WM_LBUTTONUP, 50);
  // A bar made while installed keeps working as a slider.
  SendMessageA(Bar, MSG_SLIDER_ATTACH, 1, reinterpret_cast<LPARAM>(Buddy));
  SendMessageA(Bar, PBM_SETRANGE32, 0, 100);
  Mouse(Bar, WM_LBUTTONDOWN, 25);
  Mouse(Bar, WM_LBUTTONUP, 25);
  EXPECT_EQ(SendMessageA(Bar, PBM_GETPOS, 0, 0), 25);
  // Puts the slider back, so that the fixture closes the main window in the state in which it was
  // set up.
  EXPECT_TRUE(InstallSlider());
}

}  // namespace
}  // namespace qvd::test
