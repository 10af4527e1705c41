// The main window as a user meets it: title, menu, tabs, tips, boxes, drops.
#include "gui_fixture.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "../imagefiles/ihex_record.h"
#include "image_fixture.h"

#include "ui/framework/common_controls.h"
#include "ui/framework/control_table.h"
#include "ui/framework/message_box.h"
#include "ui/framework/output_file.h"
#include "ui/pages/pages.h"

namespace qvd::test {
namespace {

// Drives the program's main window by sending it the messages that menus, tabs, drops and keys
// lead to, then reads back window texts, menu marks and shared globals such as CurrentFile,
// CurrentPage and PendingInputError. Boxes and file dialogs are modal, so a BoxAnswerer is set up
// before the call that opens one and holds what it saw afterwards. Hooks replace the version
// query, the shell start and the drop action, and are put back once used. StartTitle is the title
// with no file open; a new build number changes it and the titles spelled out in the tests.
constexpr char StartTitle[] = "QVD62811 Configuration Utility  (Build 10)";

HMENU Submenu(int position) { return GetSubMenu(GetMenu(MainWindow), position); }

// Item states are brought up to date when a menu is about to open, and reading them with
// GetMenuState opens nothing. This sends the message Windows sends before showing each of the
// first two menus, so call it after a change of state and before ItemState or ItemText.
void PrepareMenus() {
  SendMessageA(MainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(Submenu(0)),
               MAKELPARAM(0, 0));
  SendMessageA(MainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(Submenu(1)),
               MAKELPARAM(1, 0));
}

// GetMenuState gives -1, all bits set, for a command the menu does not hold, so such an item would
// read as both grayed and checked.
UINT ItemState(int command) { return GetMenuState(GetMenu(MainWindow), command, MF_BYCOMMAND); }

std::string ItemText(int command) {
  char text[128] = "";
  GetMenuStringA(GetMenu(MainWindow), command, text, sizeof text, MF_BYCOMMAND);
  return text;
}

// Checks the state the fixture leaves before any input: tab 0 selected, its page built and
// visible, tips on.
TEST_F(MainWindowTest, StartsWithTitleClassAndGeneralPage) {
  EXPECT_EQ(WindowText(MainWindow), StartTitle);
  char cls[64] = "";
  GetClassNameA(MainWindow, cls, sizeof cls);
  EXPECT_STREQ(cls, "62811CFG");
  EXPECT_EQ(GetProgramName(), std::string("62811CFG"));
  EXPECT_EQ(GetBuildNumber(), 10);
  EXPECT_EQ(TabCtrl_GetItemCount(TabControl), 6);
  EXPECT_EQ(TabCtrl_GetCurSel(TabControl), 0);
  ASSERT_NE(CurrentPage, nullptr);
  EXPECT_NE(GetDlgItem(CurrentPage, 1208), nullptr) << "the General page shows its controls";
  EXPECT_TRUE(IsWindowVisible(MainWindow));
  EXPECT_TRUE(IsWindowVisible(CurrentPage));
  // The page sits in the tab strip's display area.
  RECT tabs;
  RECT page;
  GetWindowRect(TabControl, &tabs);
  GetWindowRect(CurrentPage, &page);
  // All four comparisons are strict: the page must leave a margin to the tab strip on every side,
  // not merely fit inside it.
  EXPECT_GT(page.left, tabs.left);
  EXPECT_GT(page.top, tabs.top);
  EXPECT_LT(page.right, tabs.right);
  EXPECT_LT(page.bottom, tabs.bottom);
  EXPECT_TRUE(TooltipsEnabled);
}

// The steps build on each other: the last delay chosen in the loop, 40026, is the one expected to
// stay marked after tips are turned off, and a file name is set only after the grayed states
// without a file were checked.
TEST_F(MainWindowTest, MenuStatesFollowTheFileAndTheTooltipSwitches) {
  PrepareMenus();
  EXPECT_TRUE(ItemState(40002) & MF_GRAYED) << "Save without a file";
  EXPECT_TRUE(ItemState(40003) & MF_GRAYED) << "Save As without a file";
  EXPECT_FALSE(ItemState(40001) & MF_GRAYED);
  EXPECT_EQ(ItemText(40014), "&About 62811CFG...");
  EXPECT_TRUE(ItemState(40012) & MF_CHECKED);
  // The six delay commands are consecutive and act as one radio group, so exactly one, at first
  // 40022, may carry the mark.
  for (int command = 40021; command <= 40026; ++command) {
    EXPECT_EQ((ItemState(command) & MF_CHECKED) != 0, command == 40022) << command;
  }
  EXPECT_EQ(ItemText(40022), "250 ms");

  // Each delay item: tips after its delay, again after a fifth of it, up for 30 s.
  EXPECT_EQ(SendMessageA(TooltipWindow, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 250) << "at start";
  // Reshow is a fifth of Initial in each row: 2000 ms gives 400 ms. The rows stand in command
  // order, which the index check in the loop does not need but the menu's numbering follows.
  const struct {
    int Command;
    const char* Text;
    int Initial;
    int Reshow;
  } delays[] = {{40021, "100 ms", 100, 20},      {40022, "250 ms", 250, 50},
                {40023, "500 ms", 500, 100},     {40024, "1 second", 1000, 200},
                {40025, "2 seconds", 2000, 400}, {40026, "5 seconds", 5000, 1000}};
  for (const auto& d : delays) {
    EXPECT_EQ(ItemText(d.Command), d.Text);
    SendMessageA(MainWindow, WM_COMMAND, d.Command, 0);
    // The stored choice is the command's offset from the first delay item: 40024, "1 second",
    // gives index 3.
    EXPECT_EQ(TooltipDelayIndex, d.Command - 40021);
    EXPECT_EQ(SendMessageA(TooltipWindow, TTM_GETDELAYTIME, TTDT_INITIAL, 0), d.Initial) << d.Text;
    EXPECT_EQ(SendMessageA(TooltipWindow, TTM_GETDELAYTIME, TTDT_RESHOW, 0), d.Reshow) << d.Text;
    EXPECT_EQ(SendMessageA(TooltipWindow, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 30000) << d.Text;
    PrepareMenus();
    // All six items are looked at after every choice, so a mark left on the item chosen before is
    // caught as well as one not set on the new item.
    for (const auto& other : delays) {
      EXPECT_EQ((ItemState(other.Command) & MF_CHECKED) != 0, other.Command == d.Command)
          << d.Text << " chosen, " << other.Text;
    }
  }
  // Turning tips off is remembered; the mark follows when the menu opens.
  SendMessageA(MainWindow, WM_COMMAND, 40012, 0);
  EXPECT_FALSE(TooltipsEnabled);
  // Only the name is set; no file is opened. The Save items depend on CurrentFile being non-empty,
  // so this is enough to have them enabled when the menus are next prepared.
  std::strcpy(CurrentFile, "C:\\work\\demo.exe");
  PrepareMenus();
  EXPECT_TRUE(ItemState(40026) & MF_CHECKED);
  EXPECT_FALSE(ItemState(40022) & MF_CHECKED);
  EXPECT_FALSE(ItemState(40012) & MF_CHECKED);
  EXPECT_FALSE(ItemState(40002) & MF_GRAYED);
  EXPECT_FALSE(ItemState(40003) & MF_GRAYED);
}

// SetMainTitle takes the name from CurrentFile, so the test writes that buffer directly. What
// follows the last backslash is shown, with or without an extension, then " - " and the start
// title; an empty name gives the start title alone, without the dash.
TEST_F(MainWindowTest, TitleNamesTheFileBeingEdited) {
  const struct {
    const char* File;
    const char* Title;
  } cases[] = {
      {"", "QVD62811 Configuration Utility  (Build 10)"},
      {"C:\\work\\demo.exe", "demo.exe - QVD62811 Configuration Utility  (Build 10)"},
      {"D:\\x\\app.s9", "app.s9 - QVD62811 Configuration Utility  (Build 10)"},
      {"E:\\noext", "noext - QVD62811 Configuration Utility  (Build 10)"},
  };
  for (const auto& c : cases) {
    std::strcpy(CurrentFile, c.File);
    SetMainTitle(MainWindow);
    EXPECT_EQ(WindowText(MainWindow), c.Title) << c.File;
  }
  // The number is found only after "$Revision:" with its colon; text without the colon gives 0
  // rather than 10.
  EXPECT_EQ(ParseBuildNumber(" $Revision: 10 $"), 10);
  EXPECT_EQ(ParseBuildNumber(" $Revision 10 $"), 0);
}

// Follows one refused entry to its end: the error is shown, the old value returns and the tabs are
// held until the entry is accepted, after which a tab click switches again.
TEST_F(MainWindowTest, TabsSwitchPagesUnlessAnEntryIsRefused) {
  ClickTab(2);
  ASSERT_EQ(TabCtrl_GetCurSel(TabControl), 2);
  ASSERT_NE(CurrentPage, nullptr);
  HWND clki = GetDlgItem(CurrentPage, 1401);
  ASSERT_NE(clki, nullptr) << "the Clocks page shows its CLKI box";

  // 12x typed into CLKI and refused: error line, old value back, tabs held.
  SetWindowTextA(clki, "12x");
  RefuseEntry(1401, false);
  EXPECT_EQ(DiagnosticsText(), "ERROR: \"12x\" is not a valid CLKI Timing!");
  EXPECT_TRUE(DiagnosticsHighlighted);
  EXPECT_EQ(WindowText(clki), "6.000") << "6000 kHz shown in MHz with three decimals";
  EXPECT_TRUE(HasPendingInputError());
  // Switching tabs destroys the page and builds another, so an unchanged handle after the click
  // shows that the page was held and not rebuilt.
  HWND clocks = CurrentPage;
  ClickTab(3);
  EXPECT_EQ(TabCtrl_GetCurSel(TabControl), 2);
  EXPECT_EQ(CurrentPage, clocks);
  // Another control's change leaves the error on display.
  WriteDiagnostics(3007, DIAG_UPDATE, nullptr);
  EXPECT_EQ(DiagnosticsText(), "ERROR: \"12x\" is not a valid CLKI Timing!");

  // Accepting the same control clears the pending error, the text and the highlight together; the
  // tab click after it depends on the first of these.
  AcceptEntry(1401);
  EXPECT_FALSE(HasPendingInputError());
  EXPECT_EQ(DiagnosticsText(), "");
  EXPECT_FALSE(DiagnosticsHighlighted);
  ClickTab(5);
  EXPECT_EQ(TabCtrl_GetCurSel(TabControl), 5);
  EXPECT_NE(CurrentPage, clocks);
  EXPECT_NE(GetDlgItem(CurrentPage, 1701), nullptr) << "the Registers page shows its list";
}

// While another program is active, ReportInputError must do nothing: the typed text stays as it
// is, where a refused entry would be set back to 6.000, and no error is left pending that would
// hold the tabs on return.
TEST_F(MainWindowTest, EntryLeftForAnotherProgramIsNotReported) {
  ClickTab(2);  // a click may activate the window: switch away after it
  // FALSE in wParam says that the application is losing activation. It comes before the entry is
  // reported because AppActive decides whether the report has any effect.
  SendMessageA(MainWindow, WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_FALSE(AppActive);
  HWND clki = GetDlgItem(CurrentPage, 1401);
  SetWindowTextA(clki, "12x");
  ReportInputError(CurrentPage, 1401, false);
  EXPECT_FALSE(HasPendingInputError());
  EXPECT_EQ(WindowText(clki), "12x");
  EXPECT_EQ(DiagnosticsText(), "");
  SendMessageA(MainWindow, WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_TRUE(AppActive);
}

// Asks the main window for a tip as the tooltip window would, with a TTN_NEEDTEXT notification
// made by hand. With flags 0 the id is a tab's tool number; with TTF_IDISHWND it is a window
// handle. The request starts zeroed, so an answer that sets no text comes back as an empty string.
std::string TipOf(UINT_PTR id, UINT flags) {
  NMTTDISPINFOA request = {};
  request.hdr.hwndFrom = TooltipWindow;
  request.hdr.idFrom = id;
  request.hdr.code = TTN_NEEDTEXTA;
  request.uFlags = flags;
  SendMessageA(MainWindow, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&request));
  return request.lpszText != nullptr ? request.lpszText : "";
}

std::string TipOfWindow(HWND window) {
  return TipOf(reinterpret_cast<UINT_PTR>(window), TTF_IDISHWND);
}

// The rule between a tip's description and its register note; its length of 50 has to match the
// one the program draws.
const std::string Underline(50, '_');

// Tab tools are numbered from 201, so tab index 2, Clocks, is 203. Their tips are answered
// whichever page is up, while a control's tip needs its page to be the current one, hence the tab
// clicks between the groups.
TEST_F(MainWindowTest, TipsExplainTabsControlsAndTheDiagnosticsBox) {
  EXPECT_EQ(TipOf(203, 0), "Configure QVD62811 input clocks.");
  EXPECT_EQ(TipOf(201, 0), "Configure physical operating characteristics.");
  EXPECT_EQ(TipOf(206, 0),
            "Configure QVD62811 registers.\n__________________________________________________\n"
            "**IMPORTANT NOTE: Experts only! Use extreme caution when editing these registers. "
            "Also, manually entered values may be overridden if you manipulate options on another "
            "tab page.");
  EXPECT_EQ(TipOfWindow(GetDlgItem(CurrentPage, 1202)),
            "Selects physical addresses for Orvel evaluation platform");

  // The message ends in a newline, and the tip for the diagnostics box is expected without it.
  WriteDiagnostics(1516, DIAG_KEEP, "Note: set to the nearest bound.\n");
  EXPECT_EQ(TipOfWindow(GetDlgItem(MainWindow, 1102)), "Note: set to the nearest bound.");
  // The width limit is set while a tip is being answered, 600 for the diagnostics box and 300 for
  // a tab, so each width has to be read directly after its own tip.
  EXPECT_EQ(SendMessageA(TooltipWindow, TTM_GETMAXTIPWIDTH, 0, 0), 600);
  EXPECT_EQ(TipOf(205, 0), "Configure LCD panel power control.");
  EXPECT_EQ(SendMessageA(TooltipWindow, TTM_GETMAXTIPWIDTH, 0, 0), 300);

  // A static text with a tip answers hit tests; one without keeps its way.
  HWND address = GetDlgItem(CurrentPage, 1207);
  ASSERT_NE(address, nullptr);
  // A static control without SS_NOTIFY normally answers HTTRANSPARENT, which passes the mouse to
  // the window beneath, and its tip would then not come up. HTCLIENT keeps the mouse on the label.
  EXPECT_EQ(SendMessageA(address, WM_NCHITTEST, 0, 0), HTCLIENT);
  EXPECT_EQ(TipOfWindow(address),
            "Starting address of the memory-mapped registers (which is always the Display buffer "
            "address + 1F000h).\n" +
                Underline + "\nPhysical Register Address is not a register value.");

  ClickTab(2);
  HWND clki = GetDlgItem(CurrentPage, 1401);
  // The mouse over a combo box's entry field is over its inner edit window, not the combo box, so
  // the tip is asked for that child and must be the one for the whole control.
  HWND edit = FindWindowExA(clki, nullptr, "EDIT", nullptr);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(TipOfWindow(edit),
            "Selects the frequency of CLKI. The \"Auto\" setting selects the frequency "
            "automatically based on the panel timings.\n" +
                Underline + "\nCLKI Timing (MHz) is not a register value.");
  // Texts of the Clocks page that show no setting; a row may cover a range.
  const std::string pclk =
      "This option is influenced by:\n    1. REG[1Bh] bits 1:0 (PivotScan PCLK)\n"
      "Refer to the Hardware Functional Specification for more details.";
  const struct {
    int Control;
    std::string Tip;
  } fixed[] = {
      {1402,
       "This field indicates the effective frequency of CLKI. If Input Clock Divide "
       "(REG[02h] bit 4) is enabled, CLKI is divided by half."},
      {1403, "PCLK is always sourced from CLKI."},
      {1404, pclk},
      {1405, pclk},
      {1406, "MCLK is always sourced from CLKI."},
      {1408,
       "This option is influenced by:\n    1. REG[02h] bit 5 (High Performance)\n"
       "    2. REG[1Bh] bits 1:0 (PivotScan PCLK)\n"
       "Refer to the Hardware Functional Specification for more details."},
  };
  for (const auto& f : fixed) {
    HWND control = GetDlgItem(CurrentPage, f.Control);
    ASSERT_NE(control, nullptr) << f.Control;
    EXPECT_EQ(TipOfWindow(control), f.Tip) << f.Control;
    EXPECT_EQ(SendMessageA(control, WM_NCHITTEST, 0, 0), HTCLIENT) << f.Control;
  }

  ClickTab(3);
  HWND width = FindWindowExA(GetDlgItem(CurrentPage, 1514), nullptr, "EDIT", nullptr);
  ASSERT_NE(width, nullptr);
  // The formula in the tip turns the register field into pixels: a field of 79 gives (79 + 1) * 8
  // = 640.
  EXPECT_EQ(TipOfWindow(width), "Determines the horizontal resolution of the panel.\n" + Underline +
                                    "\nHorizontal Panel Size (pixels) = ( REG[04h-b6:0] + 1 ) * 8");
  HWND panels = GetDlgItem(CurrentPage, 1530);
  ASSERT_NE(panels, nullptr);
  // rfind with start position 0 can match only at the very beginning, so 0 means the tip starts
  // with this text; what follows it is not compared.
  EXPECT_EQ(TipOfWindow(panels).rfind("Selects from a list of predefined panels defined in the "
                                      "PANELS.DEF file. If this DEF file doesn't exist",
                                      0),
            0u);

  // The same tab gave a text at the top of the test, so the empty answer here comes from the
  // switch alone.
  TooltipsEnabled = false;
  EXPECT_EQ(TipOf(203, 0), "");
}

TEST_F(MainWindowTest, MessageBoxesAreTitledAndCentredOnTheMainWindow) {
  // ShowMessage returns only once its box has been closed, so whatever closes it has to be in
  // place first.
  BoxAnswerer answerer({IDOK});
  const int answer = ShowMessage(nullptr, MB_OK | MB_ICONINFORMATION,
                                 "Configuration data saved in file \"%s\".", "C:\\work\\demo.exe");
  EXPECT_EQ(answer, IDOK);
  ASSERT_EQ(answerer.Seen.size(), 1u);
  const SeenBox& box = answerer.Seen[0];
  EXPECT_EQ(box.Title, "62811CFG");
  EXPECT_EQ(box.Text, "Configuration data saved in file \"C:\\work\\demo.exe\".");
  // ShowMessage was given a null window, so the owner recorded here is the one the program fills
  // in itself.
  EXPECT_EQ(box.Owner, MainWindow) << "the main window owns every box";
  EXPECT_STREQ(box.Icon, "information");
  RECT main;
  GetWindowRect(MainWindow, &main);
  const int width = box.Rect.right - box.Rect.left;
  const int height = box.Rect.bottom - box.Rect.top;
  // Centred by the sum of the edges, halved as integers: a main window from 100 to 740 with a box
  // 200 wide puts the box's left edge at 320. The expected value has to round the same way as the
  // program for odd sums.
  EXPECT_EQ(box.Rect.left, (main.left + main.right - width) / 2);
  EXPECT_EQ(box.Rect.top, (main.top + main.bottom - height) / 2);
}

// The system's temporary folder is path while this lives.
class TemporaryFolderAs {
 public:
  // Both variables are changed because the system looks at TMP before TEMP when it names the
  // temporary folder. Take any path that is based on the real folder before making this object,
  // since lookups during its life give the new one.
  explicit TemporaryFolderAs(const char* path) {
    for (int i = 0; i < 2; ++i) {
      // GetEnvironmentVariable gives 0 for a variable that is not set. Had remembers that, so the
      // destructor can remove the variable again instead of leaving an empty one.
      Had[i] = GetEnvironmentVariableA(Names[i], Old[i], MAX_PATH) != 0;
      SetEnvironmentVariableA(Names[i], path);
    }
  }
  ~TemporaryFolderAs() {
    // A null value deletes the variable, which restores the state of one that did not exist
    // before.
    for (int i = 0; i < 2; ++i) SetEnvironmentVariableA(Names[i], Had[i] ? Old[i] : nullptr);
  }

 private:
  // The position in Names is shared with Old and Had: index 0 is TMP in all three, index 1 is
  // TEMP.
  static constexpr const char* Names[2] = {"TMP", "TEMP"};
  char Old[2][MAX_PATH] = {};
  bool Had[2] = {};
};

// A version is packed as major * 256 + minor, so 5.81 is 1361. Packed values compare in version
// order.
std::uint32_t Version581() { return 5 * 256 + 81; }
std::uint32_t Version508() { return 5 * 256 + 8; }
// 4.70 packs to 1094, one below the 1095 of the 4.71 that the offer asks for, so it is the highest
// version still refused.
std::uint32_t Version470() { return 4 * 256 + 70; }

// The help command and the start-up check show the same wording; only the installed version
// varies, and it is passed as shown, with a two-digit minor part.
std::string OfferText(const char* installed) {
  return std::string(
             "This program requires version 4.71 (or greater) common controls.\n"
             "Your system is using version ") +
         installed +
         " common controls.\n\nDo you want to exit this program and update to version 5.80 "
         "common controls?";
}

// Three answers are played in turn: No, Yes where the updater cannot be written, and Yes where it
// can. The last one closes the main window, so it must come last.
TEST_F(MainWindowTest, HelpMenuOffersTheCommonControlsUpdate) {
  const struct {
    CommonControlsVersionQuery Query;
    const char* Shown;
  } cases[] = {{Version581, "5.81"}, {Version508, "5.08"}};
  // 5.08 is there for the padding: the minor part 8 has to be shown as "08", not as "5.8".
  for (const auto& c : cases) {
    SetCommonControlsVersionQuery(c.Query);
    BoxAnswerer answerer({IDNO});
    SendMessageA(MainWindow, WM_COMMAND, 40013, 0);
    Pump();
    ASSERT_EQ(answerer.Seen.size(), 1u) << c.Shown;
    EXPECT_EQ(answerer.Seen[0].Text, OfferText(c.Shown));
    EXPECT_EQ(answerer.Seen[0].Title, "62811CFG");
    EXPECT_STREQ(answerer.Seen[0].Icon, "question");
    // The update is offered with No preselected, so pressing Enter at the question does not start
    // it.
    EXPECT_EQ(answerer.Seen[0].DefaultButton, IDNO);
    EXPECT_NE(MainWindow, nullptr) << "No leaves the program running";
  }

  // Yes, with a temporary folder that does not exist: the updater cannot be
  // written, the box says where, and the program goes on.
  SetCommonControlsVersionQuery(Version581);
  {
    TemporaryFolderAs missing("C:\\qvd-missing-temp");
    // Two answers, in the order the boxes come: Yes to the offer, then OK to the warning that the
    // file could not be created.
    BoxAnswerer answerer({IDYES, IDOK});
    SendMessageA(MainWindow, WM_COMMAND, 40013, 0);
    Pump();
    ASSERT_EQ(answerer.Seen.size(), 2u);
    EXPECT_EQ(answerer.Seen[1].Text, "Failed to create file C:\\qvd-missing-temp\\50ComUpd.EXE");
    EXPECT_EQ(answerer.Seen[1].Title, "62811CFG");
    EXPECT_STREQ(answerer.Seen[1].Icon, "warning");
  }
  EXPECT_NE(MainWindow, nullptr) << "the program goes on without the updater";

  // Yes: resource 412 is written there as 50ComUpd.EXE and started (here the
  // start is only watched), and the program closes so that it can work.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qvd-ui-updater";
  std::filesystem::create_directories(folder);
  // Static because the lambda below captures nothing, and such a function can only reach variables
  // with static storage. It copies what it is given, so the values can be compared after the call.
  static std::string started;
  static bool withParameters;
  SetShellOpener([](const char* file, const char* parameters) -> INT_PTR {
    started = file;
    withParameters = parameters != nullptr;
    // ShellExecute reports success with values above 32, so 33 is the smallest result that counts
    // as a started program.
    return 33;
  });
  {
    TemporaryFolderAs updater(folder.string().c_str());
    BoxAnswerer answerer({IDYES});
    SendMessageA(MainWindow, WM_COMMAND, 40013, 0);
    Pump();
    EXPECT_EQ(answerer.Seen.size(), 1u) << "no box after a started update";
  }
  SetShellOpener(nullptr);
  SetCommonControlsVersionQuery(nullptr);
  const std::string written = (folder / "50ComUpd.EXE").string();
  EXPECT_EQ(started, written);
  EXPECT_FALSE(withParameters);
  // A null module means the running executable, so the updater has to be linked into this test
  // program as resource 412 as well.
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(412), "BINARY");
  ASSERT_NE(resource, nullptr);
  std::error_code failed;
  // Equal sizes show that the whole resource was written. The error_code form gives a size of -1
  // for a file that is not there, so the check fails without throwing.
  EXPECT_EQ(std::filesystem::file_size(written, failed), SizeofResource(nullptr, resource));
  EXPECT_EQ(MainWindow, nullptr) << "the program closes for the updater";
  std::filesystem::remove_all(folder, failed);
  // With the replaced query cleared, this reads the version really installed, which has to meet
  // the minimum for the program to start at all.
  const std::uint32_t installed = GetCommonControlsVersion();
  EXPECT_GE(installed, RequiredCommonControls);
}

// Builds the memory block that a drop from the shell carries and checks that the names reach one
// call of ConfigureMultiple, in order and with the main window as owner.
TEST_F(MainWindowTest, DroppedFilesGoToConfigureMultipleAsOneList) {
  static std::string received;
  static HWND owner;
  Actions.ConfigureMultiple = [](HWND window, const char* paths) {
    owner = window;
    received.clear();
    // The list is a run of null-terminated strings ended by an empty one. Each step passes a name
    // and its null: "C:\a.exe" has 8 characters, so p moves by 9. An empty list ends the loop at
    // once.
    for (const char* p = paths; *p != '\0'; p += std::strlen(p) + 1) {
      received += p;
      received += '|';
    }
  };
  // Each name carries its own null, and the null that the compiler adds to the literal makes the
  // second one that ends the list. sizeof counts them all: 9 + 8 + 9 + 1 = 27 bytes.
  const char files[] = "C:\\a.exe\0C:\\b.s9\0C:\\c.prc\0";
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + sizeof files);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  // pFiles is the distance in bytes from the start of the structure to the first name, and the
  // names are copied directly behind it. fWide is FALSE because they are char strings.
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = FALSE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), files, sizeof files);
  GlobalUnlock(memory);
  SendMessageA(MainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  Actions.ConfigureMultiple = nullptr;
  EXPECT_EQ(received, "C:\\a.exe|C:\\b.s9|C:\\c.prc|");
  EXPECT_EQ(owner, MainWindow);
}

// Exit only posts a close request: the window still exists when the command returns and goes once
// the queue is worked through, taking the current page with it.
TEST_F(MainWindowTest, ExitMarksTheWindowClosingAndEndsTheLoop) {
  ClickTab(4);
  HWND page = CurrentPage;
  SendMessageA(MainWindow, WM_COMMAND, 40006, 0);
  EXPECT_NE(MainWindow, nullptr) << "Exit posts the close request";
  MSG message;
  bool quit = false;
  // The queue is emptied here by hand because the test has to see WM_QUIT itself. PeekMessage
  // hands it over like any other message, with the exit code in wParam, and 0 is expected.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) quit = message.wParam == 0;
    DispatchMessageA(&message);
  }
  EXPECT_TRUE(quit);
  // PendingInputError also serves to tell that the window is closing, by holding ClosingMarker in
  // place of a control's identifier.
  EXPECT_EQ(PendingInputError, ClosingMarker);
  EXPECT_EQ(MainWindow, nullptr);
  EXPECT_EQ(CurrentPage, nullptr);
  EXPECT_FALSE(IsWindow(page));
}

// Only ever sets the flag, so the caller has to start it as false. Returning TRUE goes on to the
// next window even after a match.
BOOL CALLBACK FindMainClassWindow(HWND window, LPARAM found) {
  if (HasWindowClass(window, "62811CFG")) *reinterpret_cast<bool*>(found) = true;
  return TRUE;
}

// Below 4.71 the update is offered and no window appears, whatever the answer.
TEST(StartUp, RefusesCommonControlsBelow471WhateverTheAnswer) {
  // This test has no fixture, so it supplies the configuration itself. The object is local, and
  // SetConfig(nullptr) has to come before it goes out of scope.
  ConfigContext config;
  SetConfig(&config);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qvd-ui-startup";
  std::filesystem::create_directories(folder);
  // Made after the folder's path was worked out, so the path is based on the real temporary
  // folder. An updater written during the Yes case then lands where the cleanup removes it.
  TemporaryFolderAs temporary(folder.string().c_str());
  static int starts;
  starts = 0;
  SetShellOpener([](const char*, const char*) -> INT_PTR {
    ++starts;
    return 33;
  });
  SetCommonControlsVersionQuery(Version470);
  const struct {
    int Answer;
    int Starts;  // updater started
  } cases[] = {{IDNO, 0}, {IDYES, 1}};
  // Both answers must leave RunProgram with exit code 0 and without a main window; they differ
  // only in whether the updater is started, once for Yes and not at all for No.
  for (const auto& c : cases) {
    starts = 0;
    BoxAnswerer answerer({c.Answer});
    const int exitCode = RunProgram(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(answerer.Seen.size(), 1u) << c.Answer;
    EXPECT_EQ(answerer.Seen[0].Text, OfferText("4.70"));
    EXPECT_EQ(answerer.Seen[0].Title, "62811CFG");
    // The question comes before any main window exists, so there is nothing to own the box.
    EXPECT_EQ(answerer.Seen[0].Owner, nullptr);
    EXPECT_STREQ(answerer.Seen[0].Icon, "question");
    EXPECT_EQ(starts, c.Starts) << c.Answer;
    EXPECT_EQ(MainWindow, nullptr);
    bool mainClassWindow = false;
    // MainWindow being null shows only that the global is unset. Walking the thread's own
    // top-level windows, hidden ones included, also rules out a window that was created and not
    // recorded.
    EnumThreadWindows(GetCurrentThreadId(), FindMainClassWindow,
                      reinterpret_cast<LPARAM>(&mainClassWindow));
    EXPECT_FALSE(mainClassWindow) << "no main window was created";
  }
  SetCommonControlsVersionQuery(nullptr);
  SetShellOpener(nullptr);
  SetConfig(nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace qvd::test

namespace qvd::test {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own for image files and puts the process's current folder
// back afterwards. Tests pass full paths made by Write, so they do not depend on the current
// folder, which the file dialogs change.
class FileCommandsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Started = fs::current_path();
    Dir = fs::temp_directory_path() / "qvd-ui-file-commands";
    // Clears what an interrupted run may have left, so that checks for a file's existence see only
    // what this test wrote.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    // The window is taken down first, then the current folder is moved out of Dir, then Dir is
    // deleted: Windows does not remove a folder that is a process's current one. Started is empty
    // if SetUp ended before storing it.
    MainWindowTest::TearDown();
    if (!Started.empty()) fs::current_path(Started);  // the file dialogs move into their folder
    std::error_code ignored;
    fs::remove_all(Dir, ignored);
  }
  std::string Write(const char* name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (Dir / name).string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before its path is returned. No bytes give a file of length zero, as the failed open
    // test needs.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  fs::path Dir;
  fs::path Started;
};

// Follows CurrentFile through open, save, save under a new name and a failed save. The title must
// name the same file at each step, because both are what the user goes by when choosing Save.
TEST_F(FileCommandsTest, OpenSaveAndSaveAsKeepTheTitleAndCurrentFileInStep) {
  const std::string demo = Write("demo.exe", RawImage(0x30));
  // A kept message is placed first so that opening a file has something to drop; DIAG_KEEP is the
  // kind that would otherwise stay on display.
  WriteDiagnostics(1516, DIAG_KEEP, "Note: kept.\n");
  ASSERT_TRUE(OpenImageFile(demo.c_str()));
  EXPECT_STREQ(CurrentFile, demo.c_str());
  EXPECT_EQ(WindowText(MainWindow), "demo.exe - QVD62811 Configuration Utility  (Build 10)");
  EXPECT_EQ(DiagnosticsText().find("Note: kept."), std::string::npos) << "retained message dropped";
  ASSERT_NE(CurrentPage, nullptr);

  {
    BoxAnswerer answerer({IDOK});
    EXPECT_TRUE(SaveCurrentFile());
    ASSERT_EQ(answerer.Seen.size(), 1u);
    EXPECT_EQ(answerer.Seen[0].Text, "Configuration data saved in file \"" + demo + "\".");
    EXPECT_STREQ(answerer.Seen[0].Icon, "information");
  }
  const std::string copy = (Dir / "copy.exe").string();
  {
    BoxAnswerer answerer({IDOK});
    // The path is handed over directly, so no file dialog opens and the confirmation is the only
    // box to answer.
    EXPECT_TRUE(SaveCurrentFileAs(copy.c_str()));
    ASSERT_EQ(answerer.Seen.size(), 1u);
    EXPECT_EQ(answerer.Seen[0].Text, "Configuration data saved in file \"" + copy + "\".");
  }
  EXPECT_STREQ(CurrentFile, copy.c_str());
  EXPECT_EQ(WindowText(MainWindow), "copy.exe - QVD62811 Configuration Utility  (Build 10)");
  EXPECT_TRUE(fs::exists(copy));

  // A failed Save forgets the file: the title loses its file part.
  fs::remove(copy);
  {
    BoxAnswerer answerer({IDOK});
    // Save works on the file that is already there. With copy.exe deleted it cannot succeed, and
    // it must not quietly make a new one.
    EXPECT_FALSE(SaveCurrentFile());
    ASSERT_EQ(answerer.Seen.size(), 1u) << "the file layer says why";
    EXPECT_EQ(answerer.Seen[0].Title, "62811CFG");
    EXPECT_STREQ(answerer.Seen[0].Icon, "warning");
  }
  EXPECT_STREQ(CurrentFile, "");
  EXPECT_EQ(WindowText(MainWindow), StartTitle);
}

// What the system's file dialog offered, and the name typed into it.
struct FileDialogSeen {
  std::string Title;
  std::vector<std::string> Filters;
  std::string Preset;
};

// Reads the file dialog's title, filter list and file name, then types name.
void AnswerFileDialog(HWND dialog, FileDialogSeen& seen, const std::string& name) {
  constexpr int FilterList = 0x470;  // cmb1
  constexpr int NameBox = 0x47C;     // cmb13, or edt1 in older dialogs
  constexpr int NameEdit = 0x480;
  seen.Title = WindowText(dialog);
  HWND filters = GetDlgItem(dialog, FilterList);
  // If the dialog has no filter list, the handle is null and the count 0, so Filters stays empty
  // and the comparison in the test fails clearly.
  const LRESULT count = SendMessageA(filters, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[256] = "";
    SendMessageA(filters, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    seen.Filters.push_back(text);
  }
  HWND box = GetDlgItem(dialog, NameBox);
  if (box == nullptr) box = GetDlgItem(dialog, NameEdit);
  // The offered name is read before the new one replaces it; the other way round, Preset would
  // hold the test's own text.
  seen.Preset = WindowText(box);
  SetWindowTextA(box, name.c_str());
}

TEST_F(FileCommandsTest, OpenOffersEveryKindAndLoadsTheChosenFile) {
  const std::string demo = Write("demo.exe", RawImage(0x30));
  FileDialogSeen dialog;
  BoxAnswerer answerer({IDOK});
  // Inspect is called while the dialog is open and before it is answered, so the name typed here
  // is the one that IDOK accepts. It holds references to locals, which have to outlive the
  // command.
  answerer.Inspect = [&](HWND box) { AnswerFileDialog(box, dialog, demo); };
  SendMessageA(MainWindow, WM_COMMAND, 40001, 0);
  Pump();
  EXPECT_EQ(dialog.Title, "Open");
  const std::vector<std::string> filters = {"All Configurable Files (.exe;.s9;.idp;.elf;.lvb;.prc)",
                                            "EXE Files",
                                            "ELF Files",
                                            "S9 Files",
                                            "IDP Files",
                                            "LVEB-SH3 Files",
                                            "PRC Files",
                                            "All Files (*.*)"};
  EXPECT_EQ(dialog.Filters, filters);
  EXPECT_EQ(dialog.Preset, "") << "no initial file name";
  // The path has been through the system's dialog, which may return it in other letter case, so it
  // is compared without regard to case.
  EXPECT_EQ(lstrcmpiA(CurrentFile, demo.c_str()), 0) << CurrentFile;
  EXPECT_EQ(WindowText(MainWindow), "demo.exe - QVD62811 Configuration Utility  (Build 10)");
}

TEST_F(FileCommandsTest, SaveAsOffersTheFilesKindAndAppendsItsExtension) {
  const std::string prog = Write("prog.ELF", RawImage(0x30));
  ASSERT_TRUE(OpenImageFile(prog.c_str()));
  const std::string typed = (Dir / "copy").string();
  FileDialogSeen dialog;
  // Two boxes follow one command: the file dialog and then the confirmation of the save. Inspect
  // is called for both.
  BoxAnswerer answerer({IDOK, IDOK});
  answerer.Inspect = [&](HWND box) {
    // The title is filled in by the first call, so the test on it keeps the confirmation from
    // being read as a file dialog and overwriting what was seen.
    if (dialog.Title.empty()) AnswerFileDialog(box, dialog, typed);
  };
  SendMessageA(MainWindow, WM_COMMAND, 40003, 0);
  Pump();
  EXPECT_EQ(dialog.Title, "Save As");
  EXPECT_EQ(dialog.Filters, (std::vector<std::string>{"ELF Files", "All Files (*.*)"}));
  // The name was typed without an extension; the one added comes from the open file, prog.ELF, and
  // not from a fixed list.
  const std::string copy = typed + ".ELF";
  EXPECT_EQ(lstrcmpiA(CurrentFile, copy.c_str()), 0) << CurrentFile;
  EXPECT_TRUE(fs::exists(copy));
  ASSERT_EQ(answerer.Seen.size(), 2u);
  EXPECT_EQ(answerer.Seen[1].Text,
            "Configuration data saved in file \"" + std::string(CurrentFile) + "\".");
  EXPECT_EQ(lstrcmpiA(WindowText(MainWindow).c_str(),
                      "copy.ELF - QVD62811 Configuration Utility  (Build 10)"),
            0)
      << "the extension as the dialog appended it";
}

// The window reads an image by its content under its own names: a .S9
// name that holds Intel HEX text opens, and saves into the records that
// hold the block; a .hex name stays refused.
TEST_F(FileCommandsTest, AnS9NameHoldingIntelHexOpensAndSaves) {
  auto hex = [](const Bytes& data) {
    std::string text;
    // Cuts the data into records of 16 bytes, the last one shorter if need be: 40 bytes give
    // records of 16, 16 and 8 at addresses 0, 16 and 32. Without the min, the last chunk would run
    // past the end of the data.
    for (std::size_t at = 0; at < data.size(); at += 16) {
      const Bytes chunk(data.begin() + at, data.begin() + std::min(at + 16, data.size()));
      text += IHexRecord(0, static_cast<unsigned>(at), chunk) + "\r\n";
    }
    // The end record: no data, address 0, type 01, and the checksum FF that brings the sum of its
    // bytes to 0 modulo 256.
    text += ":00000001FF\r\n";
    return Bytes(text.begin(), text.end());
  };
  const std::string path = Write("app.s9", hex(RawImage(0x30)));
  ASSERT_TRUE(OpenImageFile(path.c_str()));
  EXPECT_EQ(std::memcmp(&Config->Record, Block(0x30).data(), HalStructSize), 0);
  // Changes the block in memory only, so the file can match the 0x31 image afterwards only if Save
  // really wrote it.
  std::memcpy(&Config->Record, Block(0x31).data(), HalStructSize);
  {
    BoxAnswerer answerer({IDOK});
    EXPECT_TRUE(SaveCurrentFile());
    ASSERT_EQ(answerer.Seen.size(), 1u);
    EXPECT_EQ(answerer.Seen[0].Text, "Configuration data saved in file \"" + path + "\".");
  }
  std::ifstream in(path, std::ios::binary);
  // The whole file is compared, not only the block, so record lengths, line ends and checksums
  // must come out as in a fresh image holding the new block.
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            hex(RawImage(0x31)));

  // The same content as app.s9 had at first, under another extension: the refusal therefore rests
  // on the name alone.
  const std::string other = Write("app.hex", hex(RawImage(0x30)));
  BoxAnswerer answerer({IDOK});
  EXPECT_FALSE(OpenImageFile(other.c_str()));
  ASSERT_EQ(answerer.Seen.size(), 1u);
  EXPECT_NE(answerer.Seen[0].Text.find("The file type is not supported."), std::string::npos)
      << answerer.Seen[0].Text;
  // A refused file must not replace the open one, so the earlier path is still current.
  EXPECT_STREQ(CurrentFile, path.c_str());
}

// A good file is opened first so that there is a name and a title to lose; the zero-length file
// must change neither.
TEST_F(FileCommandsTest, FailedOpenLeavesEverythingAsItWas) {
  const std::string demo = Write("demo.exe", RawImage(0x30));
  ASSERT_TRUE(OpenImageFile(demo.c_str()));
  const std::string empty = Write("empty.exe", {});
  BoxAnswerer answerer({IDOK});
  EXPECT_FALSE(OpenImageFile(empty.c_str()));
  ASSERT_EQ(answerer.Seen.size(), 1u);
  EXPECT_NE(answerer.Seen[0].Text.find("The specified file has a length of zero."),
            std::string::npos)
      << answerer.Seen[0].Text;
  EXPECT_STREQ(CurrentFile, demo.c_str());
  EXPECT_EQ(WindowText(MainWindow), "demo.exe - QVD62811 Configuration Utility  (Build 10)");
}

}  // namespace
}  // namespace qvd::test

namespace qvd::test {
namespace {

// Colours on a grid over the picture control, as the screen shows them.
// Colours on a grid over what the picture control draws.
std::vector<COLORREF> PictureSamples(HWND about) {
  HWND picture = GetDlgItem(about, 2002);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // Made for the screen's device context: a new memory context holds a monochrome bitmap, and one
  // compatible with it would lose the colours.
  HBITMAP copy = CreateCompatibleBitmap(screen, 84, 79);
  HGDIOBJ old = SelectObject(memory, copy);
  // The control draws itself into the bitmap on request, so windows lying over the box do not
  // affect the samples.
  SendMessageA(picture, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
  std::vector<COLORREF> samples;
  // Ten columns, 4 to 76, and nine rows, 4 to 68, give 90 samples, all inside the 84 by 79 bitmap.
  // Two results can be compared whole because the order is fixed, row by row.
  for (int y = 4; y < 76; y += 8) {
    for (int x = 4; x < 80; x += 8) samples.push_back(GetPixel(memory, x, y));
  }
  // The bitmap has to be out of the device context before it can be deleted.
  SelectObject(memory, old);
  DeleteObject(copy);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return samples;
}

TEST_F(MainWindowTest, AboutBoxShowsTheVersionAndSwapsItsPicture) {
  std::vector<COLORREF> first;
  std::vector<COLORREF> second;
  std::string caption;
  std::string version;
  {
    BoxAnswerer answerer({IDOK});
    // The box is modal, so everything about it is read here while it is open. The first samples
    // come before the double click and the second after it, within one showing.
    answerer.Inspect = [&](HWND about) {
      caption = WindowText(about);
      version = WindowText(GetDlgItem(about, 2001));
      first = PictureSamples(about);
      SendMessageA(about, WM_RBUTTONDBLCLK, 0, MAKELPARAM(120, 80));
      second = PictureSamples(about);
    };
    SendMessageA(MainWindow, WM_COMMAND, 40014, 0);
    ASSERT_EQ(answerer.Seen.size(), 1u);
    EXPECT_EQ(answerer.Seen[0].Owner, MainWindow);
  }
  EXPECT_EQ(caption, "About 62811CFG");
  EXPECT_EQ(version, "62811CFG Version 2.00  (Build 10)");
  ASSERT_FALSE(first.empty());
  // Not every sample may equal the first one; a picture that was not drawn would give a single
  // colour throughout.
  EXPECT_NE(std::count(first.begin(), first.end(), first[0]),
            static_cast<std::ptrdiff_t>(first.size()))
      << "the picture is drawn";
  EXPECT_NE(first, second) << "a right double click shows the other picture";

  // Reopened, the box shows the picture last chosen; switch back for later runs.
  std::vector<COLORREF> reopened;
  BoxAnswerer answerer({IDCANCEL});
  answerer.Inspect = [&](HWND about) {
    reopened = PictureSamples(about);
    // The choice of picture outlives the box. This second double click returns to the first
    // picture, so a repeated run in the same process starts as this one did.
    SendMessageA(about, WM_RBUTTONDBLCLK, 0, MAKELPARAM(120, 80));
  };
  SendMessageA(MainWindow, WM_COMMAND, 40014, 0);
  ASSERT_EQ(answerer.Seen.size(), 1u) << "Escape closes it";
  EXPECT_EQ(reopened, second);
}

// What the Registers page would receive for Enter in its list.
struct {
  int Calls;
  WPARAM Id;
  // Copied whole, since the pointer in lParam is good only while the message is being handled.
  NMHDR Header;
} ListReturn;

// Takes the place of the Registers page's own dialog procedure. It answers only the list message
// and returns FALSE for the rest, which leaves those to the default dialog handling.
INT_PTR CALLBACK RecordListReturn(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != MSG_LIST_RETURN) return FALSE;
  ++ListReturn.Calls;
  ListReturn.Id = wParam;
  ListReturn.Header = *reinterpret_cast<const NMHDR*>(lParam);
  return TRUE;
}

TEST_F(MainWindowTest, EnterCommitsAnEditOrOpensTheListLineAndEscapeDoesNothing) {
  ClickTab(2);
  HWND edit = FindWindowExA(GetDlgItem(CurrentPage, 1401), nullptr, "EDIT", nullptr);
  ASSERT_NE(edit, nullptr);
  SetFocus(edit);
  ASSERT_EQ(GetFocus(), edit);
  // Enter reaches a window with dialog-style keys as the IDOK command, so sending it stands for
  // the key press. What it does depends on where the focus is, which is why the focus is set
  // first.
  SendMessageA(MainWindow, WM_COMMAND, IDOK, 0);
  Pump();
  EXPECT_NE(GetFocus(), edit) << "Enter moves the focus on, which commits the entry";
  EXPECT_TRUE(IsChild(CurrentPage, GetFocus()));

  ClickTab(5);
  HWND list = GetDlgItem(CurrentPage, 1701);
  ASSERT_NE(list, nullptr);
  ListReturn = {};
  // With the page's own procedure replaced, the message is recorded and the page's usual response
  // to it does not run. ListReturn is cleared first, as it is static and would keep counts from a
  // repeated run.
  SetWindowLongPtrA(CurrentPage, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(RecordListReturn));
  SetFocus(list);
  SendMessageA(MainWindow, WM_COMMAND, IDOK, 0);
  Pump();
  EXPECT_EQ(ListReturn.Calls, 1);
  EXPECT_EQ(ListReturn.Id, 1701u);
  EXPECT_EQ(ListReturn.Header.hwndFrom, list);
  EXPECT_EQ(ListReturn.Header.idFrom, 1701u);
  // The code field is unsigned, so -4 is stored as 4294967292; the cast brings the sign back for
  // the comparison.
  EXPECT_EQ(static_cast<int>(ListReturn.Header.code), -4);

  SendMessageA(MainWindow, WM_COMMAND, IDCANCEL, 0);
  Pump();
  EXPECT_TRUE(IsWindow(MainWindow)) << "Escape leaves the window open";
}

TEST_F(MainWindowTest, FirstClickIntoAnInactiveWindowOnlyActivatesIt) {
  // Another window of the same thread takes the activation, which leaves the main window inactive
  // without needing a second program.
  HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 600, 0, 50, 50, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
  SetActiveWindow(other);
  ASSERT_EQ(GetActiveWindow(), other);
  // The low word of lParam says which part of the window was hit, the high word which mouse
  // message caused it.
  const LPARAM client = MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN);
  EXPECT_EQ(
      SendMessageA(MainWindow, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(MainWindow), client),
      MA_ACTIVATEANDEAT);
  // A click on the caption must not be swallowed even while the window is inactive, or dragging it
  // would take two tries.
  EXPECT_NE(SendMessageA(MainWindow, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(MainWindow),
                         MAKELPARAM(HTCAPTION, WM_LBUTTONDOWN)),
            MA_ACTIVATEANDEAT);
  // Once the main window is active, the same client click has to get through, or its controls
  // could not be used.
  SetActiveWindow(MainWindow);
  EXPECT_NE(
      SendMessageA(MainWindow, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(MainWindow), client),
      MA_ACTIVATEANDEAT);
  DestroyWindow(other);
}

}  // namespace
}  // namespace qvd::test

namespace qvd::test {
namespace {

// The text the tooltip window itself gets for a tool.
std::string ToolText(HWND window, UINT_PTR id, UINT flags) {
  char text[4096] = "";
  TOOLINFOA tool = {};
  // The structure's size without its last, later member. Older common controls refuse a size they
  // do not know, so the full sizeof could make the request fail.
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.hwnd = window;
  tool.uId = id;
  tool.uFlags = flags;
  tool.lpszText = text;
  // Unlike TipOf, this asks the tooltip window, so the text appears only if a matching tool was
  // registered. Window, id and the handle flag must name it as it was added; otherwise the buffer
  // stays empty.
  SendMessageA(TooltipWindow, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
  return text;
}

// Descendants that get a tool: an identifier of 100 or more, and for static
// texts a row of the control table.
BOOL CALLBACK CountTool(HWND window, LPARAM count) {
  // A label numbered -1 in a dialog template can come back as 65535. Cutting to 16 signed bits
  // makes that -1 again, so it falls below 100 and is not counted.
  const int id = static_cast<short>(GetDlgCtrlID(window));
  if (id >= 100 && (!HasWindowClass(window, "STATIC") ||
                    FindControlRow(static_cast<std::uint32_t>(id)) != nullptr)) {
    ++*reinterpret_cast<long*>(count);
  }
  return TRUE;
}

long CountTools(HWND window) {
  long count = 0;
  // Goes through descendants at every depth, so the edit window inside a combo box is counted too
  // when its own identifier qualifies.
  EnumChildWindows(window, CountTool, reinterpret_cast<LPARAM>(&count));
  return count;
}

TEST_F(MainWindowTest, TooltipWindowAsksForEveryTipThroughItsTools) {
  HWND radio = GetDlgItem(CurrentPage, 1202);
  HWND box = GetDlgItem(MainWindow, 1102);
  WriteDiagnostics(1516, DIAG_KEEP, "Note: kept.\n");
  // Tab tools belong to the tab control under their numbers; tools for controls belong to the main
  // window, with the control's handle as id. A tool is looked up by this pair, so the wrong owner
  // would find nothing.
  const struct {
    HWND Window;
    UINT_PTR Id;
    UINT Flags;
    const char* Text;
  } cases[] = {
      {TabControl, 203, 0, "Configure QVD62811 input clocks."},
      {TabControl, 205, 0, "Configure LCD panel power control."},
      {MainWindow, reinterpret_cast<UINT_PTR>(radio), TTF_IDISHWND,
       "Selects physical addresses for Orvel evaluation platform"},
      {MainWindow, reinterpret_cast<UINT_PTR>(box), TTF_IDISHWND, "Note: kept."},
  };
  for (const auto& c : cases) EXPECT_EQ(ToolText(c.Window, c.Id, c.Flags), c.Text) << c.Id;
  // A label without an identifier of its own gets no tool.
  EXPECT_EQ(SendMessageA(TooltipWindow, TTM_GETTOOLCOUNT, 0, 0), 6 + CountTools(MainWindow))
      << "one per tab and one per control";
}

}  // namespace
}  // namespace qvd::test

namespace qvd::test {
namespace {

TEST_F(MainWindowTest, EveryTabBuildsItsPageInTheDisplayAreaAndDropsTheLastOne) {
  // Starts at tab 1 because General is already up, and ends at 0, so each step is a real change
  // and each of the six pages is built once by a click.
  const struct {
    int Tab;
    int Control;  // one control of the page's template
  } pages[] = {{1, 1301}, {2, 1401}, {3, 1530}, {4, 1601}, {5, 1701}, {0, 1208}};
  RECT display;
  GetClientRect(TabControl, &display);
  // FALSE turns the strip's whole area into the part left for pages. It works in the tab control's
  // own coordinates, so the mapping to the screen comes after it, to match what GetWindowRect
  // gives for the page.
  TabCtrl_AdjustRect(TabControl, FALSE, &display);
  MapWindowPoints(TabControl, nullptr, reinterpret_cast<POINT*>(&display), 2);
  for (const auto& p : pages) {
    HWND before = CurrentPage;
    ClickTab(p.Tab);
    EXPECT_EQ(TabCtrl_GetCurSel(TabControl), p.Tab);
    ASSERT_NE(CurrentPage, nullptr) << p.Tab;
    EXPECT_FALSE(IsWindow(before)) << "the previous page is destroyed";
    EXPECT_NE(GetDlgItem(CurrentPage, p.Control), nullptr) << p.Tab;
    // The page is a child of the main window, not of the tab control it lies over, so its controls
    // are counted among the main window's descendants.
    EXPECT_EQ(GetParent(CurrentPage), MainWindow);
    EXPECT_TRUE(IsWindowVisible(CurrentPage));
    RECT page;
    GetWindowRect(CurrentPage, &page);
    EXPECT_GE(page.left, display.left) << p.Tab;
    EXPECT_GE(page.top, display.top) << p.Tab;
    // The old page's tools went with it; the new page's came.
    EXPECT_EQ(SendMessageA(TooltipWindow, TTM_GETTOOLCOUNT, 0, 0), 6 + CountTools(MainWindow))
        << p.Tab;
  }
}

}  // namespace
}  // namespace qvd::test
