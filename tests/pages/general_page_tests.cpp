// The General page: platform buttons, the user-defined addresses and the
// register address that follows the display buffer.
#include <string>
#include <vector>

#include "gui_fixture.h"

namespace qvd::test {
namespace {

// Drives the live General page with window messages and checks that buttons, address fields,
// configuration and Diagnostics box stay in step. A test sets a pair of addresses with Rebuild, or
// acts as the user with Click and Leave, then reads settings 3 (register address) and 4 (buffer
// address) back. For a typed buffer address the register address is the buffer plus FFE0h in 32
// bits, so 00001234 gives 00011214. The page remembers the last user-defined pair, so the order of
// steps within a test matters.
constexpr int PlatformButtons[] = {1201, 1202, 1203, 1204, 1205, 1206};

class GeneralPageTest : public MainWindowTest {
 protected:
  // Rebuilds the page from the configuration, as an Open does.
  void Rebuild(std::uint32_t registerAddress, std::uint32_t bufferAddress) {
    // The settings go in before ShowPage because the page takes its buttons and field texts from
    // the configuration when it is built.
    Config->SetSetting(3, registerAddress);
    Config->SetSetting(4, bufferAddress);
    ShowPage(0);
    Pump();
  }
  static std::vector<int> CheckedButtons() {
    // Collects all checked buttons and does not stop at the first, since a platform's pair and the
    // user-defined pair can be equal and then two are checked. The order is that of
    // PlatformButtons, which expected lists must follow.
    std::vector<int> checked;
    for (int button : PlatformButtons) {
      if (IsDlgButtonChecked(CurrentPage, button) == BST_CHECKED) checked.push_back(button);
    }
    return checked;
  }
  static HWND Field(int id) { return GetDlgItem(CurrentPage, id); }
  static void Click(int button) {
    // BM_CLICK is sent, not posted, so the button has handled it on return; Pump then lets
    // messages posted on the way take effect before a test reads the results.
    SendMessageA(Field(button), BM_CLICK, 0, 0);
    Pump();
  }
  // Types into the edit and moves the focus away, as this program's user:
  // another Wine program may have taken the activation in the meantime.
  static void Leave(HWND edit, const char* typed) {
    AppActive = true;
    SetFocus(edit);
    SetWindowTextA(edit, typed);
    SetFocus(TabControl);
    Pump();
  }
  // Whether the Diagnostics box was rewritten since MarkBoxStale.
  static void MarkBoxStale() {
    // The stored text and box 1102 get the same marker, so the two agree. Marking before an action
    // reveals a rewrite even when the new text equals the one shown earlier.
    std::snprintf(LastDiagnosticsText, sizeof LastDiagnosticsText, "stale");
    SetWindowTextA(GetDlgItem(MainWindow, 1102), "stale");
  }
  static bool BoxRewritten() { return DiagnosticsText() != "stale"; }
};

TEST_F(GeneralPageTest, ShowsTheMatchingPlatformAndGreysTheFieldsUnlessUserDefined) {
  // Both addresses must match for a button to be checked: the default record has the first board's
  // buffer address 000D0000 but register 00000046, so none is. The fields open just for the
  // user-defined pair, which is 0000FFE0 and 00000000 at the start of a run.
  const struct {
    const char* Name;
    std::uint32_t Register;
    std::uint32_t Buffer;
    std::vector<int> Checked;
    bool FieldsEnabled;
    const char* RegisterText;
    const char* BufferText;
  } cases[] = {
      {"first Orvel board", 0x000DFFE0, 0x000D0000, {1201}, false, "000DFFE0", "000D0000"},
      {"both zero", 0, 0, {1202}, false, "00000000", "00000000"},
      {"IDP68000", 0x00F0FFE0, 0x00F00000, {1204}, false, "00F0FFE0", "00F00000"},
      {"IDP68030", 0x10E0FFE0, 0x10E00000, {1205}, false, "10E0FFE0", "10E00000"},
      {"SH-3", 0x1420FFE0, 0x14200000, {1206}, false, "1420FFE0", "14200000"},
      {"default record", 0x00000046, 0x000D0000, {}, false, "00000046", "000D0000"},
      {"no platform", 0xABCDEF01, 0x00000ABC, {}, false, "ABCDEF01", "00000ABC"},
      {"user-defined row at the start", 0x0000FFE0, 0, {1203}, true, "0000FFE0", "00000000"},
      {"buffer of one platform, register of another",
       0x00F0FFE0,
       0x000D0000,
       {},
       false,
       "00F0FFE0",
       "000D0000"},
  };
  for (const auto& c : cases) {
    Rebuild(c.Register, c.Buffer);
    EXPECT_EQ(CheckedButtons(), c.Checked) << c.Name;
    EXPECT_EQ(IsWindowEnabled(Field(1207)) != FALSE, c.FieldsEnabled) << c.Name;
    EXPECT_EQ(IsWindowEnabled(Field(1208)) != FALSE, c.FieldsEnabled) << c.Name;
    EXPECT_EQ(WindowText(Field(1207)), c.RegisterText) << c.Name;
    EXPECT_EQ(WindowText(Field(1208)), c.BufferText) << c.Name;
  }
  EXPECT_EQ(WindowText(Field(1201)), "Orvel KMT62811R10A/R10B");
  EXPECT_EQ(WindowText(Field(1202)), "Orvel KMT62811R10B Rev. 2");
  EXPECT_EQ(WindowText(Field(1209)),
            "NOTE: The decoding of the 62811 physical addresses depends on your particular "
            "hardware implementation. The selection of Platform Types above reflect only one of "
            "many possible implementations for each platform.");
  // Eight characters hold a 32-bit address in hexadecimal. The limit needs its own check because
  // it binds keyboard input and not SetWindowTextA, which Leave uses.
  EXPECT_EQ(SendMessageA(Field(1208), EM_GETLIMITTEXT, 0, 0), 8);
}

TEST_F(GeneralPageTest, PlatformButtonsSetBothAddressesAndUserDefinedKeepsTheLastEntry) {
  // The rows run in order on one page, each starting from what the row before left. FFFF0020 +
  // FFE0h passes 32 bits and leaves 00000000. Leading blanks and small letters are accepted, so "
  // a0" becomes 000000A0, and an empty field counts as 0. Button 1202 sets both addresses to 0 and
  // does not keep the FFE0h distance.
  const struct {
    int Click;  // a platform button, or 1208 to type Typed into the buffer field
    const char* Typed;
    std::uint32_t Register;
    std::uint32_t Buffer;
    bool FieldsEnabled;
  } steps[] = {
      // User-Defined brings its own pair, not the record's 00000046 / 000D0000.
      {1203, nullptr, 0x0000FFE0, 0x00000000, true},
      {1205, nullptr, 0x10E0FFE0, 0x10E00000, false},
      {1203, nullptr, 0x0000FFE0, 0x00000000, true},
      {1208, "1234", 0x00011214, 0x00001234, true},
      {1201, nullptr, 0x000DFFE0, 0x000D0000, false},
      {1206, nullptr, 0x1420FFE0, 0x14200000, false},
      {1203, nullptr, 0x00011214, 0x00001234, true},     // the last entry of the run
      {1208, "FFFF0020", 0x00000000, 0xFFFF0020, true},  // the register address wraps
      {1208, "  a0", 0x00010080, 0x000000A0, true},
      {1208, "", 0x0000FFE0, 0x00000000, true},
      {1204, nullptr, 0x00F0FFE0, 0x00F00000, false},
      {1202, nullptr, 0x00000000, 0x00000000, false},
  };
  char text[16];
  for (const auto& s : steps) {
    const std::string name = std::to_string(s.Click) + " " + (s.Typed ? s.Typed : "");
    // Marked afresh in each round, or the rewrite of an earlier step would satisfy the check
    // below.
    MarkBoxStale();
    if (s.Typed != nullptr) {
      Leave(Field(1208), s.Typed);
    } else {
      Click(s.Click);
    }
    EXPECT_EQ(Config->GetSetting(3), s.Register) << name;
    EXPECT_EQ(Config->GetSetting(4), s.Buffer) << name;
    std::snprintf(text, sizeof text, "%08X", s.Register);
    EXPECT_EQ(WindowText(Field(1207)), text) << name;
    std::snprintf(text, sizeof text, "%08X", s.Buffer);
    EXPECT_EQ(WindowText(Field(1208)), text) << name;
    EXPECT_EQ(IsWindowEnabled(Field(1208)) != FALSE, s.FieldsEnabled) << name;
    EXPECT_TRUE(BoxRewritten()) << name;
    EXPECT_FALSE(HasPendingInputError()) << name;
  }
}

TEST_F(GeneralPageTest, TypedAddressSurvivesATabChange) {
  Click(1203);
  Leave(Field(1208), "d0000");
  EXPECT_EQ(WindowText(Field(1208)), "000D0000");
  EXPECT_EQ(WindowText(Field(1207)), "000DFFE0");
  ClickTab(1);
  ClickTab(0);
  // The checks below look up controls of the General page, so the test stops here if another tab
  // is showing.
  ASSERT_EQ(TabCtrl_GetCurSel(TabControl), 0);
  // The pair is also the first platform's; the user-defined row comes last
  // and is the one selected, so the fields stay open.
  EXPECT_EQ(CheckedButtons(), (std::vector<int>{1201, 1203}));
  EXPECT_TRUE(IsWindowEnabled(Field(1208)));
  EXPECT_EQ(WindowText(Field(1208)), "000D0000");
  // The first platform is not the selected one: choosing it greys the
  // fields and rewrites the box although neither address changes.
  MarkBoxStale();
  Click(1201);
  EXPECT_TRUE(BoxRewritten());
  EXPECT_FALSE(IsWindowEnabled(Field(1208)));
  EXPECT_EQ(Config->GetSetting(4), 0x000D0000u);
  EXPECT_EQ(Config->GetSetting(3), 0x000DFFE0u);
  // The first platform greyed the fields, and a disabled window does not take the focus, so
  // User-Defined is chosen before typing. The new pair belongs to no platform, which leaves 1203
  // as the one checked button after the tab change.
  Click(1203);
  Leave(Field(1208), "1234");
  ClickTab(4);
  ClickTab(0);
  EXPECT_EQ(CheckedButtons(), (std::vector<int>{1203}));
  EXPECT_EQ(WindowText(Field(1207)), "00011214");
  EXPECT_EQ(WindowText(Field(1208)), "00001234");
}

TEST_F(GeneralPageTest, UserDefinedPairIsTheOneTheRunRemembers) {
  // As left by an entry on an earlier visit of this run.
  States.General.UserDefined.DisplayBuffer = 0x00001234;
  States.General.UserDefined.Register = 0x00011214;
  // The pair matches button 1203 because it was put into States first; by itself it belongs to no
  // platform.
  Rebuild(0x00011214, 0x00001234);
  EXPECT_EQ(CheckedButtons(), (std::vector<int>{1203}));
  EXPECT_TRUE(IsWindowEnabled(Field(1208)));
  Click(1201);
  Click(1203);
  EXPECT_EQ(Config->GetSetting(3), 0x00011214u);
  EXPECT_EQ(Config->GetSetting(4), 0x00001234u);
  Leave(Field(1208), "d0000");
  EXPECT_EQ(States.General.UserDefined.DisplayBuffer, 0x000D0000u);
  EXPECT_EQ(States.General.UserDefined.Register, 0x000DFFE0u);
}

TEST_F(GeneralPageTest, SelectedButtonAgainAndUnchangedEntryLeaveTheBoxAlone) {
  Rebuild(0x00F0FFE0, 0x00F00000);
  MarkBoxStale();
  Click(1204);
  EXPECT_FALSE(BoxRewritten()) << "1204 is already the selected platform";
  Click(1203);
  EXPECT_TRUE(BoxRewritten());
  MarkBoxStale();
  // Choosing 1203 has just set the buffer address to 0, so eight zeros are the same value and give
  // no reason for a rewrite.
  Leave(Field(1208), "00000000");
  EXPECT_FALSE(BoxRewritten()) << "the same buffer address again";
  EXPECT_EQ(Config->GetSetting(4), 0u);
}

TEST_F(GeneralPageTest, UnreadableBufferAddressIsRefusedAndTheOldOneShown) {
  Click(1203);
  Leave(Field(1208), "1234");
  // Refused are a letter beyond F, a 0x prefix, a trailing blank and a sign. After each refusal
  // the field and both settings are back at the accepted pair, so the next row starts from 1234
  // again.
  const struct {
    const char* Typed;
    const char* Box;
  } cases[] = {
      {"12G4", "ERROR: \"12G4\" is not a valid Phys Buff Addr!"},
      {"0x10", "ERROR: \"0x10\" is not a valid Phys Buff Addr!"},
      {"D000 ", "ERROR: \"D000 \" is not a valid Phys Buff Addr!"},
      {"-1", "ERROR: \"-1\" is not a valid Phys Buff Addr!"},
  };
  for (const auto& c : cases) {
    Leave(Field(1208), c.Typed);
    EXPECT_EQ(DiagnosticsText(), c.Box);
    EXPECT_TRUE(DiagnosticsHighlighted) << c.Typed;
    EXPECT_EQ(PendingInputError, 1208) << c.Typed;
    EXPECT_EQ(WindowText(Field(1208)), "00001234") << c.Typed;
    EXPECT_EQ(WindowText(Field(1207)), "00011214") << c.Typed;
    EXPECT_EQ(Config->GetSetting(4), 0x1234u) << c.Typed;
    EXPECT_EQ(Config->GetSetting(3), 0x11214u) << c.Typed;
  }
  Leave(Field(1208), "5");
  EXPECT_FALSE(HasPendingInputError());
  EXPECT_EQ(DiagnosticsText(), "") << "the accepted entry takes the error line away";
  EXPECT_EQ(Config->GetSetting(3), 0xFFE5u);
}

TEST_F(GeneralPageTest, NoteAndRegisterAddressAreDrawnInDarkBlue) {
  HDC dc = GetDC(CurrentPage);
  for (int id : {1209, 1207}) {
    // Black is set anew for each control, so the blue left by the first cannot pass for the
    // second's.
    SetTextColor(dc, RGB(0, 0, 0));
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageA(CurrentPage, WM_CTLCOLORSTATIC,
                                                             reinterpret_cast<WPARAM>(dc),
                                                             reinterpret_cast<LPARAM>(Field(id))));
    EXPECT_EQ(brush, GetSysColorBrush(COLOR_BTNFACE)) << id;
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 175)) << id;
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT) << id;
  }
  // The context still holds the dark blue of the loop, so the check passes only if the message for
  // 1201 itself changes the text colour.
  SendMessageA(CurrentPage, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(Field(1201)));
  EXPECT_NE(GetTextColor(dc), RGB(0, 0, 175)) << "other controls keep the default colours";
  ReleaseDC(CurrentPage, dc);
}

}  // namespace
}  // namespace qvd::test
