// The Preferences page: colour depth, PivotScan and the line byte count
// that follows them.
#include <string>
#include <vector>

#include "gui_fixture.h"

namespace qvd::test {
namespace {

// Listed in order of depth: 1301 to 1304 stand for 1, 2, 4 and 8 bpp.
constexpr int DepthButtons[] = {1301, 1302, 1303, 1304};

class PreferencesPageTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Tab 1 has to be current before any helper runs, since they look their controls up in
    // CurrentPage. A failed assertion here makes the framework skip the test body.
    ClickTab(1);
    ASSERT_EQ(TabCtrl_GetCurSel(TabControl), 1);
  }
  // The default record again, and the page built from it.
  void StartAfresh() {
    // The record, then the byte count derived from it, then the page: in this order the controls
    // are built from settings that already agree.
    const ConfigContext fresh;
    Config->Record = fresh.Record;
    Config->UpdateLineByteCount();  // as the main window does at start-up
    ShowPage(1);
    Pump();
  }
  static bool Checked(int id) { return IsDlgButtonChecked(CurrentPage, id) == BST_CHECKED; }
  static bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(CurrentPage, id)) != FALSE; }
  static int CheckedDepth() {
    // Stays 0 when no button is checked. Once it is -1, a third checked button leaves it there, so
    // both faults differ from every expected id.
    int found = 0;
    for (int id : DepthButtons) {
      if (Checked(id)) found = found == 0 ? id : -1;  // -1: more than one
    }
    return found;
  }
  static void Click(int id) {
    SendMessageA(GetDlgItem(CurrentPage, id), BM_CLICK, 0, 0);
    Pump();
  }
};

TEST_F(PreferencesPageTest, ShowsDepthAndPivotScanFromTheConfiguration) {
  const struct {
    const char* Name;
    std::uint32_t Depth;
    std::uint32_t Pivot;
    std::uint32_t Alternative;
    int DepthButton;
    bool AlternativeEnabled;
  } cases[] = {
      {"default record", 1, 0, 0, 1301, false},
      {"2 bpp, PivotScan on", 2, 1, 0, 1302, true},
      {"4 bpp, both on", 4, 1, 1, 1303, true},
      {"8 bpp, alternative mode left on", 8, 0, 1, 1304, false},
  };
  for (const auto& c : cases) {
    // Written straight to the configuration, without clicks, so the page rebuilt by ShowPage can
    // only have its state from there.
    Config->SetSetting(23, c.Depth);
    Config->SetSetting(63, c.Pivot);
    Config->SetSetting(64, c.Alternative);
    ShowPage(1);
    EXPECT_EQ(CheckedDepth(), c.DepthButton) << c.Name;
    EXPECT_EQ(Checked(1305), c.Pivot != 0) << c.Name;
    EXPECT_EQ(Checked(1306), c.Alternative != 0) << c.Name;
    EXPECT_EQ(Enabled(1306), c.AlternativeEnabled) << c.Name;
  }
}

TEST_F(PreferencesPageTest, ClicksSetTheSettingsAndKeepTheLineByteCountInStep) {
  // The default panel is 320 x 240 at 1 bpp with PivotScan off: 40 bytes.
  EXPECT_EQ(Config->GetSetting(67), 40u);
  EXPECT_EQ(CheckedDepth(), 1301);
  EXPECT_FALSE(Enabled(1306));
  const struct {
    const char* Name;
    std::vector<int> Clicks;
    std::uint32_t Depth;
    bool Pivot;
    bool Alternative;
    // Pixels along a line times depth over 8, capped at 255: 320 x 8 / 8 = 320 gives 255.
    // PivotScan puts 240 in place of 320, so 4 bpp gives 120.
    std::uint32_t LineBytes;
    bool BoxRewritten;  // by the last click
  } cases[] = {
      {"8 bpp on 320 pixels stops at 255", {1304}, 8, false, false, 255, true},
      {"2 bpp", {1302}, 2, false, false, 80, true},
      {"4 bpp", {1303}, 4, false, false, 160, true},
      {"PivotScan at 4 bpp counts the 240 lines", {1303, 1305}, 4, true, false, 120, true},
      {"PivotScan at 8 bpp", {1304, 1305}, 8, true, false, 240, true},
      {"alternative mode", {1305, 1306}, 1, true, true, 30, true},
      {"the depth already chosen", {1301}, 1, false, false, 40, false},
      {"PivotScan off again keeps the alternative mode",
       {1302, 1305, 1306, 1305},
       2,
       false,
       true,
       80,
       true},
  };
  for (const auto& c : cases) {
    // Clicks change the shared configuration, so without this a case would inherit PivotScan or
    // the depth from the one before.
    StartAfresh();
    for (std::size_t i = 0; i < c.Clicks.size(); ++i) {
      if (i + 1 == c.Clicks.size()) {
        // Marked just before the last click, so that rewrites by earlier clicks don't count. The
        // marker goes into both the text buffer and the control.
        std::snprintf(LastDiagnosticsText, sizeof LastDiagnosticsText, "stale");
        SetWindowTextA(GetDlgItem(MainWindow, 1102), "stale");
      }
      Click(c.Clicks[i]);
    }
    EXPECT_EQ(Config->GetSetting(23), c.Depth) << c.Name;
    EXPECT_EQ(Config->GetSetting(63), c.Pivot ? 1u : 0u) << c.Name;
    EXPECT_EQ(Config->GetSetting(64), c.Alternative ? 1u : 0u) << c.Name;
    EXPECT_EQ(Config->GetSetting(67), c.LineBytes) << c.Name;
    EXPECT_EQ(Checked(1305), c.Pivot) << c.Name;
    EXPECT_EQ(Checked(1306), c.Alternative) << c.Name;
    // The box for the alternative mode follows PivotScan alone: after 1302, 1305, 1306, 1305 it is
    // still checked but disabled.
    EXPECT_EQ(Enabled(1306), c.Pivot) << c.Name;
    EXPECT_EQ(DiagnosticsText() != "stale", c.BoxRewritten) << c.Name;
  }
}

}  // namespace
}  // namespace qvd::test
