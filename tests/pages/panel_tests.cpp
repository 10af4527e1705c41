// The Panel page: its controls set from the configuration, the enable
// rules and remembered check boxes, size and timing entries, the slider
// bars and up-downs, and the predefined-panel list, driven on the live page.
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clocks_panel_fixture.h"
#include "panels/panel_list.h"
#include "ui/pages/panel_page.h"

namespace qvd::test {
namespace {

// Exercises the Panel page as a user would and compares controls, settings, frame rate and
// Diagnostics box after each action. Tests start from a page built on tab 3, often changed through
// Rebuild, and then type, click, drag or choose from a list. Most expected rates come from one
// formula: 6 MHz / ((height + vertical period) x (width + horizontal period)), cut to whole Hz.
// Predefined panels are read by PanelsFrom from a temporary file, where any reported error fails
// the test; the list must be handed to SetPanels before ShowTab. Several tables run as one
// sequence, so their rows cannot be reordered.
class NoPanelErrors : public Reporter {
 public:
  // ADD_FAILURE marks the test as failed without leaving the function, so reading goes on and
  // further errors are reported too.
  void Report(Kind, const char* text) override { ADD_FAILURE() << text; }
};

// A panel list read from a definition text.
std::unique_ptr<PanelList> PanelsFrom(const std::string& text, bool debug) {
  auto list = std::make_unique<PanelList>();
  char folder[MAX_PATH] = "";
  GetTempPathA(sizeof folder, folder);
  // GetTempPathA ends its result with a backslash, so the name is appended directly. The name is
  // fixed, and each call overwrites and then removes the file.
  const std::string path = std::string(folder) + "qvd_panel_page_tests.def";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  // The function returns a value, so it cannot use ASSERT_NE, which needs a void function. The
  // failure is recorded above and the caller gets an empty list, which its own check of Count then
  // stops on.
  if (file == nullptr) return list;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  file = std::fopen(path.c_str(), "r");
  NoPanelErrors reporter;
  list->ReadPanelFile(file, debug, reporter);
  // Closed before the removal, because Windows does not normally delete a file that is still open.
  // The returned list lives on without the file.
  std::fclose(file);
  std::remove(path.c_str());
  return list;
}

// Columns of two panels: one that fits the start-up configuration and a
// 640 x 480 TFT panel with a pixel clock of 25.175 MHz.
constexpr char GoodStn[] =
    "PANEL \"Good STN\" STN 320 240 F 4 n n F n 6000 -2 -2 -2 -2 16 -2 n 1 -2 n T 32 2\n";
// The clock column is in kHz: 25175 is the 25.175 MHz the page names in its note. The last two
// columns come back as settings 39 and 42, the horizontal and vertical non-display periods of 160
// and 45.
constexpr char VgaTft[] =
    "PANEL \"VGA TFT\" TFT 640 480 F 12 F n T n 25175 -2 -2 -2 -2 16 -2 L 1 -2 L n 160 45\n";
// An EL panel with a horizontal non-display period of 24 pixels.
constexpr char ElPanel[] =
    "PANEL \"X\" STN 320 240 T 4 n n F n 6000 -2 -2 -2 -2 16 -2 n 1 -2 n T 24 2\n";

// The frame rate as the page shows it.
std::string RateText(int rate) {
  // The blank in front belongs to the page's text. The rate is a whole number already cut by
  // integer division: 6000000 / (242 x 360) is 68.9 and shows as 68.
  char text[32];
  std::snprintf(text, sizeof text, " %d Hz", rate);
  return text;
}

class PanelPageTest : public LivePageTest {
 protected:
  PanelPageTest() : LivePageTest(3) {}
  void TearDown() override {
    LivePageTest::TearDown();
    // The list belongs to a unique_ptr inside the test body, so the pointer is cleared here and
    // does not reach the next test.
    SetPanels(nullptr);
  }

  static bool Checked(int control) {
    return IsDlgButtonChecked(CurrentPage, control) == BST_CHECKED;
  }
  static bool Enabled(int control) { return IsWindowEnabled(Item(control)) != FALSE; }
  // The item counts from 0 in list order; with two panels loaded, 2 is the "Custom panel" entry
  // that follows them. The page is told with CBN_SELENDOK, unlike the size lists, which react to
  // CBN_SELCHANGE.
  static void ChoosePanel(int item) { Choose(1530, item, CBN_SELENDOK); }
  static int Position(int bar) {
    return static_cast<int>(SendMessageA(Item(bar), PBM_GETPOS, 0, 0));
  }
  // The field of REG[01h] bits 1:0 that the data width and format share.
  std::uint32_t DataWidthField() { return Config->GetRegister(1, -1) & 3; }
};

TEST_F(PanelPageTest, StartUpConfigurationIsShown) {
  const struct {
    int Control;
    bool Checked;
    bool Enabled;
  } buttons[] = {
      {1501, true, true},  {1502, false, true}, {1503, false, false}, {1532, false, true},
      {1504, true, true},  {1505, false, true}, {1506, true, true},   {1507, false, true},
      {1531, true, true},  {1508, true, true},  {1509, false, true},  {1510, true, true},
      {1511, false, true}, {1512, true, true},  {1513, false, true},
  };
  for (const auto& b : buttons) {
    EXPECT_EQ(Checked(b.Control), b.Checked) << b.Control;
    EXPECT_EQ(Enabled(b.Control), b.Enabled) << b.Control;
  }
  for (int control : {3004, 1522, 1523, 1524, 3005, 1525, 1526, 1527}) {
    EXPECT_FALSE(Enabled(control)) << control << " applies to TFT panels only";
  }
  EXPECT_EQ(Text(1504), "4-bit");
  EXPECT_EQ(Text(1505), "8-bit");
  EXPECT_EQ(Items(1514), (std::vector<std::string>{"160", "320", "480", "640", "800"}));
  EXPECT_EQ(Selected(1514), "320");
  EXPECT_EQ(Items(1515), (std::vector<std::string>{"160", "200", "240", "480", "600"}));
  EXPECT_EQ(Selected(1515), "240");
  EXPECT_EQ(Text(1528), " 70 Hz");
  EXPECT_EQ(Text(1529), " 6.000 MHz");
  EXPECT_TRUE(Items(1530).empty()) << "no definition file, no list";
  EXPECT_EQ(SendMessageA(Item(1530), CB_GETDROPPEDWIDTH, 0, 0), 200);
  for (int control : {1514, 1515}) {
    // The digits-only style and the length limit sit on the edit window inside the combo box, so
    // that child is looked up first. Both bind keyboard input; text set by a program can still
    // hold letters, which is why the page has to check entries itself.
    HWND edit = FindWindowExA(Item(control), nullptr, "Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(GetWindowLongA(edit, GWL_STYLE) & ES_NUMBER) << control;
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 4) << control;
  }

  // An edit, its up-down and its bar form one group that must agree on range and value. In the two
  // groups with steps of 8 the range holds 32 values: (280 - 32) / 8 + 1, and likewise from 16 to
  // 264.
  const struct {
    int Edit, Spin, Bar;
    const char* Text;
    int Low, High;
    bool StepsOf8;
  } timings[] = {
      {1516, 1517, 1518, "32", 32, 280, true},
      {1519, 1520, 1521, "2", 0, 63, false},
      {1522, 1523, 1524, "16", 16, 264, true},
      {1525, 1526, 1527, "1", 1, 63, false},
  };
  for (const auto& t : timings) {
    SCOPED_TRACE(t.Edit);
    EXPECT_EQ(Text(t.Edit), t.Text);
    EXPECT_EQ(SendMessageA(Item(t.Edit), EM_GETLIMITTEXT, 0, 0), 4);
    // Started at -1, which is no expected bound, so a message that leaves the variables untouched
    // fails the checks.
    int low = -1, high = -1;
    SendMessageA(Item(t.Spin), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                 reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, t.Low);
    EXPECT_EQ(high, t.High);
    EXPECT_EQ(SendMessageA(Item(t.Spin), UDM_GETPOS32, 0, 0), std::stoi(t.Text));
    PBRANGE range = {};
    SendMessageA(Item(t.Bar), PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, t.Low);
    EXPECT_EQ(range.iHigh, t.High);
    EXPECT_EQ(Position(t.Bar), std::stoi(t.Text));
    // Room for four entries although two are expected, so that a longer table shows up in the
    // count. The wanted table steps by 8 at once and by 32 after the arrow was held for 2 seconds.
    // For the other two groups the check says just that they do not have this table.
    UDACCEL accel[4] = {};
    const LRESULT count =
        SendMessageA(Item(t.Spin), UDM_GETACCEL, 4, reinterpret_cast<LPARAM>(accel));
    const bool stepsOf8 = count == 2 && accel[0].nSec == 0 && accel[0].nInc == 8 &&
                          accel[1].nSec == 2 && accel[1].nInc == 32;
    EXPECT_EQ(stepsOf8, t.StepsOf8);
  }

  // The two value texts are dark blue on the button face; a label is not.
  HDC dc = CreateCompatibleDC(nullptr);
  for (int control : {1528, 1529, 3004}) {
    // Reset for each control, so that TRANSPARENT has to come from this message and not from the
    // control before it. The text colour is not reset: the label 3004 comes last and must replace
    // the blue itself.
    SetBkMode(dc, OPAQUE);
    const INT_PTR brush = SendMessageA(CurrentPage, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(Item(control)));
    const bool blue = control != 3004;
    EXPECT_EQ(GetTextColor(dc) == RGB(0, 0, 175), blue) << control;
    if (blue) {
      EXPECT_EQ(brush, reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE)));
      EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    }
  }
  DeleteDC(dc);
  EXPECT_EQ(DiagnosticsText(), "");
}

constexpr char RoundedNote[] =
    "NOTE: The panel width was rounded up to the closest allowable value.";

TEST_F(PanelPageTest, SizeEntriesAreRoundedOrRefused) {
  // Frame rate: 6 MHz / ((height + 2) x (width + 32)); line bytes: width / 8.
  const struct {
    // Widths are rounded up, to a multiple of 16 on a passive panel and of 8 on a TFT panel: 324
    // becomes 336 on the first and 328 on the second. The note appears even when the result is the
    // width already set, as with 305 and 320. Heights are taken as typed, so 241 stays. A refused
    // entry leaves size, rate and line bytes as they were.
    int Control;
    bool Tft;
    const char* Typed;
    SettingId Setting;
    std::uint32_t Stored;
    const char* Box;
    const char* FrameRate;
    std::uint32_t LineBytes;
    const char* Diagnostics;
  } cases[] = {
      {1514, false, "330", 34, 336, "336", " 67 Hz", 42, RoundedNote},
      {1514, false, "324", 34, 336, "336", " 67 Hz", 42, RoundedNote},
      {1514, true, "330", 34, 336, "336", " 67 Hz", 42, RoundedNote},
      {1514, true, "324", 34, 328, "328", " 68 Hz", 41, RoundedNote},
      {1514, false, "320", 34, 320, "320", " 70 Hz", 40, ""},
      {1514, false, "305", 34, 320, "320", " 70 Hz", 40, RoundedNote},  // note, same width
      {1514, false, "640", 34, 640, "640", " 36 Hz", 80, ""},
      {1514, false, "20", 34, 320, "320", " 70 Hz", 40,
       "ERROR: \"20\" is not a valid Horz Size (must be between 32 and 1024)!"},
      {1514, true, "1030", 34, 320, "320", " 70 Hz", 40,
       "ERROR: \"1030\" is not a valid Horz Size (must be between 32 and 1024)!"},
      {1514, false, "3 2x", 34, 320, "320", " 70 Hz", 40,
       "ERROR: \"3 2x\" is not a valid Horz Size!"},
      {1515, false, "480", 35, 480, "480", " 35 Hz", 40, ""},
      {1515, false, "241", 35, 241, "241", " 70 Hz", 40, ""},
      {1515, false, "0", 35, 240, "240", " 70 Hz", 40,
       "ERROR: \"0\" is not a valid Vert Size (must be between 1 and 1024)!"},
      {1515, true, "1025", 35, 240, "240", " 70 Hz", 40,
       "ERROR: \"1025\" is not a valid Vert Size (must be between 1 and 1024)!"},
      {1515, false, "x", 35, 240, "240", " 70 Hz", 40, "ERROR: \"x\" is not a valid Vert Size!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Typed) + (c.Tft ? " on a TFT panel" : " on a passive panel"));
    // Built anew for each row, so a width stored by one row does not reach the next; a refused
    // entry therefore falls back to 320 or 240. Setting 15 selects the panel type, 1 for TFT, and
    // with it the rounding.
    Rebuild([&c](ConfigContext& config) { config.SetSetting(15, c.Tft ? 1 : 0); });
    Type(c.Control, c.Typed);
    EXPECT_EQ(Config->GetSetting(c.Setting), c.Stored);
    EXPECT_EQ(Text(c.Control), c.Box);
    EXPECT_EQ(Text(1528), c.FrameRate);
    EXPECT_EQ(Config->GetSetting(67), c.LineBytes);
    EXPECT_EQ(DiagnosticsText(), c.Diagnostics);
    // A refusal leaves a pending input error, while a rounding note does not, since that entry was
    // accepted.
    EXPECT_EQ(HasPendingInputError(), std::strncmp(c.Diagnostics, "ERROR", 5) == 0);
  }

  Rebuild([](ConfigContext&) {});
  // CB_SETCURSEL does not notify the parent, so the test sends the notification itself. Index 3 is
  // "640" in the list of widths.
  SendMessageA(Item(1514), CB_SETCURSEL, 3, 0);
  Notify(1514, CBN_SELCHANGE);
  EXPECT_EQ(Config->GetSetting(34), 640u) << "a chosen list item is taken at once";
  EXPECT_EQ(Text(1528), " 36 Hz");
}

TEST_F(PanelPageTest, TimingEntriesAreClampedToTheirBoundsWithANote) {
  // Frame rate: 6 MHz / ((240 + vertical period) x (320 + horizontal period)).
  const struct {
    // Text and Stored can differ: 37 lies within the bounds, so field and bar keep 37 without a
    // note, while the setting holds 32, the next lower multiple of 8, and the rate follows the
    // setting. Values beyond a bound move to it, as 99 to 63, giving 6000000 / (303 x 352) = 56
    // Hz. The two start positions do not enter the rate.
    int Edit;
    const char* Typed;
    SettingId Setting;
    std::uint32_t Stored;
    const char* Text;
    int Bar;
    int Position;
    const char* FrameRate;
    const char* Diagnostics;
  } cases[] = {
      {1516, "300", 39, 280, "280", 1518, 280, " 41 Hz",
       "NOTE: The Horizontal Non-Display Period was set to the closest allowable value."},
      {1516, "8", 39, 32, "32", 1518, 32, " 70 Hz",
       "NOTE: The Horizontal Non-Display Period was set to the closest allowable value."},
      {1516, "37", 39, 32, "37", 1518, 37, " 70 Hz", ""},
      {1516, "64", 39, 64, "64", 1518, 64, " 64 Hz", ""},
      {1519, "10", 42, 10, "10", 1521, 10, " 68 Hz", ""},
      {1519, "99", 42, 63, "63", 1521, 63, " 56 Hz",
       "NOTE: The Vertical Non-Display Period was set to the closest allowable value."},
      {1522, "300", 38, 264, "264", 1524, 264, " 70 Hz",
       "NOTE: The FPLINE Start Position was set to the closest allowable value."},
      {1525, "0", 40, 1, "1", 1527, 1, " 70 Hz",
       "NOTE: The FPFRAME Start Position was set to the closest allowable value."},
      {1516, "3x", 39, 32, "32", 1518, 32, " 70 Hz",
       "ERROR: \"3x\" is not a valid Horz Non-Disp Period!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Edit) + " " + c.Typed);
    Rebuild([](ConfigContext&) {});
    Type(c.Edit, c.Typed);
    EXPECT_EQ(Config->GetSetting(c.Setting), c.Stored);
    EXPECT_EQ(Text(c.Edit), c.Text);
    EXPECT_EQ(Position(c.Bar), c.Position);
    EXPECT_EQ(Text(1528), c.FrameRate);
    EXPECT_EQ(DiagnosticsText(), c.Diagnostics);
  }
}

TEST_F(PanelPageTest, PanelTypeSwitchesTheControlsThatApply) {
  Click(1532);  // Frame Repeat on, while the panel is passive
  ASSERT_EQ(Config->GetSetting(27), 1u);
  // The order matters: switching to TFT clears settings 27 and 20, and switching back must bring
  // them on again from the remembered choices. The polarity settings follow the type too, 0 for
  // TFT and 1 for passive.
  const struct {
    int Click;
    const char* Narrow;
    const char* Wide;
    std::uint32_t Polarity;  // settings 18 and 19
    int LineChecked, FrameChecked;
    bool Optional;  // Frame Repeat and Mask FPSHIFT checked, enabled, set
  } steps[] = {
      {1502, "9-bit", "12-bit", 0, 1510, 1512, false},
      {1501, "4-bit", "8-bit", 1, 1511, 1513, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Click);
    Click(s.Click);
    const bool tft = s.Click == 1502;
    EXPECT_EQ(Config->GetSetting(15), tft ? 1u : 0u);
    EXPECT_EQ(Text(1504), s.Narrow);
    EXPECT_EQ(Text(1505), s.Wide);
    EXPECT_EQ(Config->GetSetting(18), s.Polarity);
    EXPECT_EQ(Config->GetSetting(19), s.Polarity);
    for (int control : {1510, 1511}) EXPECT_EQ(Checked(control), control == s.LineChecked);
    for (int control : {1512, 1513}) EXPECT_EQ(Checked(control), control == s.FrameChecked);
    for (int control : {1522, 1523, 1524, 1525, 1526, 1527, 3004, 3005}) {
      EXPECT_EQ(Enabled(control), tft) << control;
    }
    for (int control : {1506, 1507, 1508, 1509}) EXPECT_EQ(Enabled(control), !tft) << control;
    for (int control : {1532, 1531}) {
      EXPECT_EQ(Checked(control), s.Optional) << control;
      EXPECT_EQ(Enabled(control), s.Optional) << control;
    }
    EXPECT_EQ(Config->GetSetting(27), s.Optional ? 1u : 0u);
    EXPECT_EQ(Config->GetSetting(20), s.Optional ? 1u : 0u);
    EXPECT_FALSE(Checked(1503));
    EXPECT_FALSE(Enabled(1503));
    EXPECT_EQ(Config->GetSetting(12), 0u);
    // Both flags stay set even on the TFT panel, where the boxes are cleared and greyed. If the
    // switch overwrote them, the passive step could not restore the boxes.
    EXPECT_TRUE(States.Panel.RememberedFrameRepeat);
    EXPECT_TRUE(States.Panel.RememberedMaskFpshift);
  }
}

TEST_F(PanelPageTest, FormatTwoComesBackWithEightBitData) {
  Click(1507);  // colour
  EXPECT_FALSE(Enabled(1531)) << "Mask FPSHIFT applies to monochrome panels";
  EXPECT_EQ(Config->GetSetting(20), 0u);
  // One sequence on a colour panel. Going to 4-bit data clears setting 12 and greys the box, yet
  // the choice made in the second row is kept and returns with 8-bit data in the fourth.
  const struct {
    int Click;
    bool Checked, Enabled;
    std::uint32_t Format;  // setting 12
    int Field;             // REG[01h] bits 1:0, -1 not checked
  } steps[] = {
      {1505, false, true, 0, -1},   // 8-bit: Format 2 applies, off
      {1503, true, true, 1, 3},     // the user turns it on
      {1504, false, false, 0, -1},  // 4-bit: it does not apply
      {1505, true, true, 1, 3},     // 8-bit again: the user's choice comes back
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Click);
    Click(s.Click);
    EXPECT_EQ(Checked(1503), s.Checked);
    EXPECT_EQ(Enabled(1503), s.Enabled);
    EXPECT_EQ(Config->GetSetting(12), s.Format);
    // The sign is tested before the cast, because -1 would turn into a large unsigned number and
    // never equal a two-bit field.
    if (s.Field >= 0) {
      EXPECT_EQ(DataWidthField(), static_cast<std::uint32_t>(s.Field));
    }
  }
}

TEST_F(PanelPageTest, FrameRepeatBoxShowsTheSettingOfAPassiveColourPanel) {
  const struct {
    const char* Name;
    bool RememberedBefore;
    std::uint32_t Setting;
    bool Checked;
  } cases[] = {
      {"frame repeat on in the configuration", false, 1, true},
      {"frame repeat off although the user had it on before", true, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Set to the opposite of the setting before the page is built, so the test shows which of the
    // two wins. On this panel the configuration does: the box follows setting 27, and the flag is
    // brought into line with it.
    States.Panel.RememberedFrameRepeat = c.RememberedBefore;
    Rebuild([&c](ConfigContext& config) {
      config.SetSetting(17, 1);
      config.SetSetting(27, c.Setting);
    });
    EXPECT_EQ(Checked(1532), c.Checked);
    EXPECT_TRUE(Enabled(1532));
    EXPECT_EQ(Config->GetSetting(27), c.Setting) << "building the page changes nothing";
    EXPECT_EQ(States.Panel.RememberedFrameRepeat, c.Checked);
  }
}

TEST_F(PanelPageTest, SliderBarsAndUpDownsSetTheTimings) {
  // Gives up a mouse capture this thread may still hold, so that the drag starts without one.
  ReleaseCapture();
  RECT client;
  GetClientRect(Item(1518), &client);
  const int width = client.right;
  // The expected positions divide by the width and use its half and quarter. Bar 1521 is tested
  // with the same width, so both bars must be equally wide.
  ASSERT_GT(width, 8);
  // Range 32 to 280 in steps of 8, pointer at x: 32 + 248 x / width, rounded up.
  auto horizontal = [width](int x) { return (32 + 248 * x / width + 7) / 8 * 8; };
  // The rows are two drags, each from button down to button up, and the second keeps the
  // horizontal period of 280 left by the first, hence 320 + 280 = 600 in its rates. With a width
  // of 200, x = 50 gives 32 + 62 = 94, rounded up to 96, and half the width gives 63 x 100 / 200 =
  // 31. The last release is at x = 0 but keeps the position of the last move.
  const struct {
    int Bar;
    UINT Message;
    int X;
    int Position;
    SettingId Setting;
    int Edit;
    int Rate;  // frame rate in Hz
  } drags[] = {
      {1518, WM_LBUTTONDOWN, 0, 32, 39, 1516, 70},
      {1518, WM_MOUSEMOVE, width / 4, horizontal(width / 4), 39, 1516,
       6000000 / (242 * (320 + horizontal(width / 4)))},
      {1518, WM_MOUSEMOVE, width, 280, 39, 1516, 41},
      {1518, WM_LBUTTONUP, width, 280, 39, 1516, 41},
      {1521, WM_LBUTTONDOWN, width, 63, 42, 1519, 6000000 / (303 * 600)},
      {1521, WM_MOUSEMOVE, width / 2, 63 * (width / 2) / width, 42, 1519,
       6000000 / ((240 + 63 * (width / 2) / width) * 600)},
      {1521, WM_LBUTTONUP, 0, 63 * (width / 2) / width, 42, 1519,
       6000000 / ((240 + 63 * (width / 2) / width) * 600)},
  };
  for (const auto& d : drags) {
    SCOPED_TRACE(std::to_string(d.Bar) + " at " + std::to_string(d.X));
    AppActive = true;
    // The key state is 0 for the release, as the button is no longer down by then. The y of 2
    // keeps the pointer near the top edge of the bar.
    SendMessageA(Item(d.Bar), d.Message, d.Message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                 MAKELPARAM(d.X, 2));
    Pump();
    EXPECT_EQ(Position(d.Bar), d.Position);
    EXPECT_EQ(Text(d.Edit), std::to_string(d.Position));
    EXPECT_EQ(Config->GetSetting(d.Setting), static_cast<std::uint32_t>(d.Position));
    EXPECT_EQ(Text(1528), RateText(d.Rate));
  }

  // An up-down's notification moves the bar too; other codes and other
  // senders change nothing. Periods now 280 and 63 * (width / 2) / width.
  const int vertical = 63 * (width / 2) / width;
  // Rows 2 and 3 send 96 and must leave the 40 of row 1: one has a code that sets nothing, the
  // other comes from the edit 1516 instead of its up-down 1517.
  const struct {
    int Sender;
    int Code;
    int Position;
    std::uint32_t Horizontal;  // setting 39 afterwards
    int Bar1518;
  } scrolls[] = {
      {1517, SB_THUMBPOSITION, 40, 40, 40},
      {1517, SB_ENDSCROLL, 96, 40, 40},
      {1516, SB_THUMBPOSITION, 96, 40, 40},
      {1517, SB_THUMBTRACK, 48, 48, 48},
  };
  for (const auto& s : scrolls) {
    SCOPED_TRACE(std::to_string(s.Sender) + " code " + std::to_string(s.Code));
    // An up-down reports to its parent with the code in the low word, the position in the high
    // word and its own window as lParam. Sending this directly tests the page's handler without
    // moving the control.
    SendMessageA(CurrentPage, WM_VSCROLL, MAKEWPARAM(s.Code, s.Position),
                 reinterpret_cast<LPARAM>(Item(s.Sender)));
    Pump();
    EXPECT_EQ(Config->GetSetting(39), s.Horizontal);
    EXPECT_EQ(Position(1518), s.Bar1518);
    const int rate = 6000000 / ((240 + vertical) * (320 + static_cast<int>(s.Horizontal)));
    EXPECT_EQ(Text(1528), RateText(rate));
  }
}

TEST_F(PanelPageTest, ChoosingPredefinedPanelsAppliesThemAndTheSearchFollows) {
  auto panels = PanelsFrom(std::string("VERSION 2\n") + GoodStn + VgaTft, false);
  ASSERT_EQ(panels->Count(), 2u);
  // Set before ShowTab, because the page fills its list and searches for the fitting panel when it
  // is built.
  SetPanels(panels.get());
  ShowTab();
  EXPECT_EQ(Items(1530), (std::vector<std::string>{"Good STN", "VGA TFT", "Custom panel"}));
  EXPECT_EQ(Selected(1530), "Good STN");
  EXPECT_EQ(DiagnosticsText(), "");

  ChoosePanel(1);
  // Setting 67 is the line length in bytes, 640 / 8 = 80. Setting 2 keeps its 6000000 although the
  // panel asks for 25.175 MHz: choosing a panel does not change the clock, and the note tells the
  // user to.
  const struct {
    SettingId Setting;
    std::uint32_t Value;
  } vga[] = {{15, 1},  {34, 640}, {35, 480}, {12, 0}, {17, 1},   {21, 12}, {27, 0},  {18, 0},
             {38, 16}, {19, 0},   {40, 1},   {20, 0}, {39, 160}, {42, 45}, {67, 80}, {2, 6000000}};
  for (const auto& v : vga) EXPECT_EQ(Config->GetSetting(v.Setting), v.Value) << v.Setting;
  EXPECT_EQ(DiagnosticsText(), "Pixel clock should be set to 25.175 MHz.");
  EXPECT_EQ(Selected(1530), "VGA TFT");
  EXPECT_TRUE(Checked(1502));
  EXPECT_TRUE(Checked(1505));
  EXPECT_EQ(Text(1505), "12-bit");
  EXPECT_TRUE(Checked(1507));
  EXPECT_EQ(Selected(1514), "640");
  EXPECT_EQ(Selected(1515), "480");
  EXPECT_EQ(Text(1516), "160");
  EXPECT_EQ(Text(1519), "45");
  EXPECT_EQ(Text(1528), " 14 Hz");  // 6 MHz / (525 x 800)
  EXPECT_TRUE(Enabled(1522));

  // Any change on the page searches again: no panel fits any more.
  Type(1516, "200");
  EXPECT_EQ(Selected(1530), "Custom panel");
  // -1 stands for no fitting panel. 200 is within the bounds and a multiple of 8, so it was stored
  // as typed and no longer equals the 160 of "VGA TFT".
  EXPECT_EQ(States.Panel.ChooserFor(Panels()).SelectedPanel(), -1);
  EXPECT_EQ(DiagnosticsText(), "") << "the clock note was not kept";

  // The panel's clock is the configuration's: no note.
  ChoosePanel(0);
  const struct {
    SettingId Setting;
    std::uint32_t Value;
  } stn[] = {{15, 0}, {34, 320}, {35, 240}, {17, 0}, {21, 4}, {27, 0}, {20, 1}, {39, 32}, {42, 2}};
  for (const auto& v : stn) EXPECT_EQ(Config->GetSetting(v.Setting), v.Value) << v.Setting;
  EXPECT_EQ(DiagnosticsText(), "");
  EXPECT_EQ(Selected(1530), "Good STN");
  EXPECT_TRUE(Checked(1501));
  EXPECT_TRUE(Checked(1531));

  // "Custom panel" changes no setting.
  const HAL_STRUCT before = Config->Record;
  ChoosePanel(2);
  // The whole record is compared with the copy taken before the choice, so a change to any setting
  // would be noticed.
  EXPECT_EQ(std::memcmp(&Config->Record, &before, sizeof before), 0);
  // The settings are still those of "Good STN", so the chooser goes on naming panel 0 after
  // "Custom panel" was picked.
  EXPECT_EQ(States.Panel.ChooserFor(Panels()).SelectedPanel(), 0);
}

TEST_F(PanelPageTest, DebugListNotesOnceAndRefusesDisqualifiedPanels) {
  // Read with debug on, the list also holds panels that do not suit the chip and shows them with
  // ** in front. This one fails on two counts, being an EL panel and having a horizontal period of
  // 24, below 32.
  auto panels = PanelsFrom(std::string("VERSION 2\n") + GoodStn + ElPanel, true);
  ASSERT_EQ(panels->Count(), 2u);
  SetPanels(panels.get());
  ShowTab();
  EXPECT_EQ(DiagnosticsText(),
            "Loaded DEBUG.DEF file.  Note that panels prefixed with ** shouldn't work with 62811.");
  EXPECT_EQ(Items(1530), (std::vector<std::string>{"Good STN", "**X", "Custom panel"}));
  EXPECT_EQ(Selected(1530), "Good STN");

  const HAL_STRUCT before = Config->Record;
  ChoosePanel(2);
  EXPECT_EQ(DiagnosticsText(), "") << "choosing Custom panel clears the list's kept note";

  ChoosePanel(1);
  EXPECT_EQ(DiagnosticsText(), "X is disqualified: it is an EL; HNDP < 32.");
  EXPECT_TRUE(DiagnosticsHighlighted);
  EXPECT_EQ(Selected(1530), "**X");
  // A refused panel stays selected in the list, but none of its values may reach the
  // configuration.
  EXPECT_EQ(std::memcmp(&Config->Record, &before, sizeof before), 0);

  // A later visit repeats no note and finds the panel that fits.
  ShowTab();
  // The refusal is still in the box after the page was built again, which shows that the list's
  // note was not written a second time. The selection goes back to "Good STN" because the settings
  // did not change.
  EXPECT_EQ(DiagnosticsText(), "X is disqualified: it is an EL; HNDP < 32.");
  EXPECT_EQ(Selected(1530), "Good STN");
}

}  // namespace
}  // namespace qvd::test
