// The Clocks page: the CLKI list, the derived clock texts, CLKI entries and
// the CLKI/2 box, driven on the live page.
#include <functional>
#include <string>
#include <vector>

#include "clocks_panel_fixture.h"

namespace qvd::test {
namespace {

// Tab 2 is the Clocks page. The base class's SetUp has already opened it in the live main window
// when a test body starts, so a test can drive the controls at once.
class ClocksPageTest : public LivePageTest {
 protected:
  ClocksPageTest() : LivePageTest(2) {}
};

// The order matters: tests choose items by position, 0 being 6.000 and 6 being 25.175. The texts
// are MHz with three decimals.
const std::vector<std::string> ClkiChoices = {"6.000",  "10.000", "12.000", "15.000",
                                              "20.000", "25.000", "25.175", "30.000",
                                              "33.333", "40.000", "50.000"};

// With High Performance off, MCLK is 20 x 4 / 8 = 10 MHz, shown as 2:1. With CLKI/2 on, 25175 kHz
// gives 12587.5, cut to 12.587, and the ratios stay 1:1 because they compare with the halved clock
// in 1402, not with the chosen frequency.
TEST_F(ClocksPageTest, PageShowsTheClocksOfTheConfiguration) {
  struct Case {
    const char* Name;
    std::function<void(ConfigContext&)> Setup;
    std::vector<std::string> Items;
    const char* Selected;
    bool Halved;
    const char* Actual;     // 1402
    const char* PclkRatio;  // 1404
    const char* Pclk;       // 1405
    const char* MclkRatio;  // 1407
    const char* Mclk;       // 1408
  };
  std::vector<std::string> with24 = ClkiChoices;
  with24.push_back("24.500");
  // A zero CLKI is added to the list like another missing frequency, and its ratios read 0:1.
  std::vector<std::string> withZero = ClkiChoices;
  withZero.push_back("0.000");
  const Case cases[] = {
      {"default: High Performance on", [](ConfigContext&) {}, ClkiChoices, "6.000", false,
       " 6.000 MHz", " 1:1", " 6.000 MHz", " 1:1", " 6.000 MHz"},
      {"High Performance off, 4 bits per pixel, 20 MHz",
       [](ConfigContext& c) {
         c.SetSetting(24, 0);
         c.SetSetting(23, 4);
         c.SetSetting(2, 20000000);
       },
       ClkiChoices, "20.000", false, " 20.000 MHz", " 1:1", " 20.000 MHz", " 2:1", " 10.000 MHz"},
      {"frequency missing from the list is added at its end",
       [](ConfigContext& c) { c.SetSetting(2, 24500000); }, with24, "24.500", false, " 24.500 MHz",
       " 1:1", " 24.500 MHz", " 1:1", " 24.500 MHz"},
      {"CLKI/2 halves the frequencies, not the ratios",
       [](ConfigContext& c) {
         c.SetSetting(2, 25175000);
         c.SetSetting(25, 1);
       },
       ClkiChoices, "25.175", true, " 12.587 MHz", " 1:1", " 12.587 MHz", " 1:1", " 12.587 MHz"},
      {"a record with a CLKI of 0 kHz", [](ConfigContext& c) { c.Record.ClkiKhz = 0; }, withZero,
       "0.000", false, " 0.000 MHz", " 0:1", " 0.000 MHz", " 0:1", " 0.000 MHz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Rebuild(c.Setup);
    EXPECT_EQ(Items(1401), c.Items);
    EXPECT_EQ(Selected(1401), c.Selected);
    EXPECT_EQ(IsDlgButtonChecked(CurrentPage, 3007) == BST_CHECKED, c.Halved);
    EXPECT_EQ(Text(1402), c.Actual);
    EXPECT_EQ(Text(1403), " CLKI");
    EXPECT_EQ(Text(1404), c.PclkRatio);
    EXPECT_EQ(Text(1405), c.Pclk);
    EXPECT_EQ(Text(1406), " CLKI");
    EXPECT_EQ(Text(1407), c.MclkRatio);
    EXPECT_EQ(Text(1408), c.Mclk);
  }
}

// Typed MHz are cut to whole kHz, so 25.1756 is stored as 25175000 Hz, and spaces are skipped, so
// " 7 5" is 75. The limits are 0.391 and 120.000. The frame rate follows the new clock at once:
// 24500000 / 85184 = 287.6, kept as 287.
TEST_F(ClocksPageTest, ClkiEntriesAreTakenInKilohertzOrRefused) {
  // Frame rate of the start-up panel: clock / ((240 + 2) x (320 + 32)).
  const struct {
    const char* Typed;
    bool Taken;
    std::uint32_t Hz;    // stored afterwards
    const char* Box;     // the combo box's text afterwards
    unsigned FrameRate;  // setting 5 afterwards
  } cases[] = {
      {"0.390", false, 6000000, "6.000", 70},    {"0.391", true, 391000, "0.391", 4},
      {"120", true, 120000000, "120.000", 1408}, {"120.001", false, 6000000, "6.000", 70},
      {"24.5", true, 24500000, "24.500", 287},   {"25.1756", true, 25175000, "25.175", 295},
      {" 7 5", true, 75000000, "75.000", 880},   {"12x", false, 6000000, "6.000", 70},
      {"-3", false, 6000000, "6.000", 70},       {"", false, 6000000, "6.000", 70},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    // Gives the refused rows a known old value to return to, the start-up 6 MHz.
    Rebuild([](ConfigContext&) {});
    Type(1401, c.Typed);
    EXPECT_EQ(Config->GetSetting(2), c.Hz);
    EXPECT_EQ(Text(1401), c.Box);
    EXPECT_EQ(Config->GetSetting(5), c.FrameRate);
    EXPECT_EQ(HasPendingInputError(), !c.Taken);
    if (c.Taken) {
      EXPECT_EQ(DiagnosticsText().find("ERROR"), std::string::npos) << DiagnosticsText();
      EXPECT_EQ(Items(1401), ClkiChoices) << "the list gains no item until the page is rebuilt";
    } else {
      // The typed text is quoted as entered, and DiagnosticsText returns the message without a
      // closing newline.
      EXPECT_EQ(DiagnosticsText(),
                std::string("ERROR: \"") + c.Typed + "\" is not a valid CLKI Timing!");
      EXPECT_TRUE(DiagnosticsHighlighted);
    }
  }
}

// Uses real focus changes and character messages instead of Type, because the focus must come back
// by itself. A refusal restores the old text, selects it and leaves an input error pending. The
// second entry goes on from that state without a rebuild, so it also shows that a good value
// clears the error.
TEST_F(ClocksPageTest, RefusedEntryGetsTheFocusBackUntilCorrected) {
  HWND combo = Item(1401);
  HWND edit = FindWindowExA(combo, nullptr, "Edit", nullptr);
  ASSERT_NE(edit, nullptr);
  const struct {
    const char* Typed;
    bool Refused;
    const char* Box;
    std::uint32_t Hz;
  } entries[] = {
      {"12x", true, "6.000", 6000000},
      {"24.5", false, "24.500", 24500000},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.Typed);
    AppActive = true;
    SetFocus(edit);
    // Selects the old text so that the first character replaces it; otherwise the typed text would
    // be added to it.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    for (const char* c = e.Typed; *c != '\0'; ++c) SendMessageA(edit, WM_CHAR, *c, 1);
    Pump();
    ASSERT_EQ(Text(1401), e.Typed);
    SetFocus(TabControl);  // leaving the box
    Pump();
    EXPECT_EQ(Text(1401), e.Box);
    EXPECT_EQ(Config->GetSetting(2), e.Hz);
    EXPECT_EQ(HasPendingInputError(), e.Refused);
    EXPECT_EQ(GetFocus() == edit, e.Refused) << "the focus is sent back to the refused box";
    if (e.Refused) {
      EXPECT_EQ(DiagnosticsText(), "ERROR: \"12x\" is not a valid CLKI Timing!");
      // Start values that can't pass, so EM_GETSEL has to fill both. "6.000" has five characters,
      // which makes 0 to 5 the whole text.
      DWORD start = 1, end = 0;
      SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
      EXPECT_EQ(start, 0u);
      EXPECT_EQ(end, 5u) << "the old value is selected";
    }
  }
}

TEST_F(ClocksPageTest, ChoosingAnItemSetsItAndTheSameItemChangesNothing) {
  Choose(1401, 6, CBN_SELCHANGE);
  EXPECT_EQ(Config->GetSetting(2), 25175000u);
  EXPECT_EQ(Text(1401), "25.175");
  EXPECT_EQ(Text(1402), " 25.175 MHz");
  EXPECT_EQ(Text(1405), " 25.175 MHz");
  EXPECT_EQ(Text(1408), " 25.175 MHz");
  EXPECT_EQ(Config->GetSetting(5), 295u);

  // A note retained for another control survives one rewrite from elsewhere.
  // The same choice again must not be that rewrite.
  WriteDiagnostics(1516, DIAG_UPDATE, "Note: A.\n");
  Choose(1401, 6, CBN_SELCHANGE);
  EXPECT_EQ(Config->GetSetting(2), 25175000u);
  // This is the first rewrite from another control, which the note outlives. Had the repeated
  // choice rewritten the box, this would be the second and the note would be gone.
  WriteDiagnostics(1519, DIAG_UPDATE, nullptr);
  EXPECT_EQ(DiagnosticsText(), "Note: A.") << "the Diagnostics box was rewritten for no change";
  // The note has used up its one rewrite, so it is written anew before the real change.
  WriteDiagnostics(1516, DIAG_UPDATE, "Note: A.\n");
  Choose(1401, 0, CBN_SELCHANGE);
  EXPECT_EQ(Config->GetSetting(2), 6000000u);
  WriteDiagnostics(1519, DIAG_UPDATE, nullptr);
  EXPECT_EQ(DiagnosticsText(), "") << "a real change rewrites the box";
}

// Both clicks act on the same page in turn, so the second undoes the first. 6 MHz halves to 3, and
// 3000000 / 85184 = 35.2 gives a frame rate of 35.
TEST_F(ClocksPageTest, ClkiHalfHalvesTheClocksAndTheFrameRate) {
  const struct {
    const char* Name;
    std::uint32_t Divide;
    const char* Clock;
    unsigned FrameRate;
  } clicks[] = {
      {"checked", 1, " 3.000 MHz", 35},
      {"unchecked again", 0, " 6.000 MHz", 70},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.Name);
    WriteDiagnostics(1516, DIAG_UPDATE, "Note: A.\n");
    Click(3007);
    EXPECT_EQ(Config->GetSetting(25), c.Divide);
    EXPECT_EQ(Text(1402), c.Clock);
    EXPECT_EQ(Text(1405), c.Clock);
    EXPECT_EQ(Text(1408), c.Clock);
    EXPECT_EQ(Text(1404), " 1:1");
    EXPECT_EQ(Text(1407), " 1:1");
    EXPECT_EQ(Config->GetSetting(5), c.FrameRate);
    // The click was the first rewrite after the note and this is the second, so the box ends up
    // empty.
    WriteDiagnostics(1519, DIAG_UPDATE, nullptr);
    EXPECT_EQ(DiagnosticsText(), "") << "the change rewrote the box";
  }
}

TEST_F(ClocksPageTest, ValueTextsAreDarkBlueOnTheButtonFace) {
  HDC dc = CreateCompatibleDC(nullptr);
  for (int control = 1402; control <= 1408; ++control) {
    // Marks the DC with a colour and a mode other than the expected ones, so a page that left it
    // alone would fail.
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkMode(dc, OPAQUE);
    const INT_PTR brush = SendMessageA(CurrentPage, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(GetDlgItem(CurrentPage, control)));
    EXPECT_EQ(brush, reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE))) << control;
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 175)) << control;
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT) << control;
  }
  // A label keeps the system's colours.
  HWND label = FindWindowExA(CurrentPage, nullptr, "Static", "Timing:");
  ASSERT_NE(label, nullptr);
  SendMessageA(CurrentPage, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(label));
  // The DC still carries the dark blue set for control 1408, so this holds only if handling the
  // label sets another colour.
  EXPECT_NE(GetTextColor(dc), RGB(0, 0, 175));
  DeleteDC(dc);
}

}  // namespace
}  // namespace qvd::test
