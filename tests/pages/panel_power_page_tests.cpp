// The Panel Power page: the power-save check box and the two delays.
#include <string>

#include "gui_fixture.h"

namespace qvd::test {
namespace {

// Checks the Panel Power page against the configuration in both directions: settings shown when
// the page is built, and clicks and typed delays written back. Setting 32 is the power-save bit,
// setting 7 the delay in edit 1602 and setting 6 the delay in edit 1603. Every test starts on tab
// 4, because the helpers look controls up on the current page. A delay is typed with the focus in
// its edit and judged once the focus has left.
class PanelPowerPageTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ClickTab(4);
    ASSERT_EQ(TabCtrl_GetCurSel(TabControl), 4);
  }
  static HWND Control(int id) { return GetDlgItem(CurrentPage, id); }
  static void MarkBoxStale() {
    std::snprintf(LastDiagnosticsText, sizeof LastDiagnosticsText, "stale");
    SetWindowTextA(GetDlgItem(MainWindow, 1102), "stale");
  }
  static bool BoxRewritten() { return DiagnosticsText() != "stale"; }
};

TEST_F(PanelPowerPageTest, ShowsThePowerSaveInputAndBothDelays) {
  // The default record has REG[03h] = 07h: bit 2, Hardware Power Save, is on.
  EXPECT_EQ(IsDlgButtonChecked(CurrentPage, 1601), BST_CHECKED);
  EXPECT_EQ(WindowText(Control(1602)), "0");
  EXPECT_EQ(WindowText(Control(1603)), "500");
  // Five characters fit 65535 but also 65536 to 99999, so the limit does not replace the range
  // check on leaving.
  EXPECT_EQ(SendMessageA(Control(1602), EM_GETLIMITTEXT, 0, 0), 5);
  EXPECT_EQ(SendMessageA(Control(1603), EM_GETLIMITTEXT, 0, 0), 5);
  Config->SetSetting(32, 0);
  Config->SetSetting(7, 65535);
  Config->SetSetting(6, 0);
  // Leaving the tab and returning builds the page anew, which brings the changed settings into the
  // controls.
  ClickTab(0);
  ClickTab(4);
  EXPECT_EQ(IsDlgButtonChecked(CurrentPage, 1601), BST_UNCHECKED);
  EXPECT_EQ(WindowText(Control(1602)), "65535");
  EXPECT_EQ(WindowText(Control(1603)), "0");
}

TEST_F(PanelPowerPageTest, PowerSaveCheckBoxSetsItsBit) {
  // The box starts checked, so the first click clears it. Shifting the expected setting by 2 gives
  // the register bit: 1 becomes 04h.
  for (std::uint32_t expected : {0u, 1u, 0u}) {
    MarkBoxStale();
    SendMessageA(Control(1601), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(Config->GetSetting(32), expected);
    EXPECT_EQ(Config->GetRegister(0x03, -1) & 0x04, expected << 2) << "REG[03h] bit 2";
    EXPECT_TRUE(BoxRewritten()) << expected;
  }
}

// The steps share one page, so On and Off carry the running state. An accepted text stays as typed
// ("12.7" is stored as 12), while a refused one is replaced by the stored number. "012" equals the
// stored 12 but still rewrites the box, because the error from "-1" has to go.
TEST_F(PanelPowerPageTest, DelaysAreTakenWhenLeftAndRefusedAboveSixteenBits) {
  const struct {
    int Edit;
    const char* Typed;
    const char* Box;   // nullptr: accepted
    std::uint32_t On;  // settings 7 and 6 afterwards
    std::uint32_t Off;
    bool BoxRewritten;
    const char* Shown;  // the edit's text afterwards
  } steps[] = {
      {1602, "65535", nullptr, 65535, 500, true, "65535"},
      {1603, "99999", "ERROR: \"99999\" is not a valid LCD Pwr Off Time!", 65535, 500, true, "500"},
      {1603, "65536", "ERROR: \"65536\" is not a valid LCD Pwr Off Time!", 65535, 500, true, "500"},
      {1603, "7a", "ERROR: \"7a\" is not a valid LCD Pwr Off Time!", 65535, 500, true, "500"},
      {1603, "250", nullptr, 65535, 250, true, "250"},  // the error line goes
      {1603, "", nullptr, 65535, 0, true, ""},
      {1602, "12.7", nullptr, 12, 0, true, "12.7"},  // the fraction is ignored
      {1602, "12", nullptr, 12, 0, false, "12"},     // unchanged: the box stays
      {1602, "-1", "ERROR: \"-1\" is not a valid LCD Pwr On Time!", 12, 0, true, "12"},
      {1602, "012", nullptr, 12, 0, true, "012"},  // takes the error line away
      {1603, "0", nullptr, 12, 0, false, "0"},
  };
  for (const auto& s : steps) {
    MarkBoxStale();
    HWND edit = Control(s.Edit);
    AppActive = true;  // another Wine program may have taken the activation
    SetFocus(edit);
    SetWindowTextA(edit, s.Typed);
    SetFocus(TabControl);
    Pump();
    const std::string name = std::to_string(s.Edit) + " \"" + s.Typed + "\"";
    EXPECT_EQ(Config->GetSetting(7), s.On) << name;
    EXPECT_EQ(Config->GetSetting(6), s.Off) << name;
    EXPECT_EQ(WindowText(edit), s.Shown) << name;
    EXPECT_EQ(BoxRewritten(), s.BoxRewritten) << name;
    if (s.Box != nullptr) {
      EXPECT_EQ(DiagnosticsText(), s.Box) << name;
      EXPECT_EQ(PendingInputError, s.Edit) << name;
    } else {
      EXPECT_FALSE(HasPendingInputError()) << name;
      // Where no rewrite is expected the box still holds the marker text, so it can be compared
      // with an empty text only after a rewrite.
      if (s.BoxRewritten) {
        EXPECT_EQ(DiagnosticsText(), "") << name;
      }
    }
  }
}

}  // namespace
}  // namespace qvd::test
