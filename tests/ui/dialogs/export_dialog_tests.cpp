// The Export dialog, its Export As dialog with Preview and Options, the WinCE
// options dialog and the writer's preview, driven through the main window.
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

#include <string>
#include <vector>

#include "dialog_script.h"
#include "ui/dialogs/export_dialog.h"
#include "ui/framework/output_file.h"
#include "resource_ids.h"

namespace qvd::test {
namespace {

// Two slashes and 66 equals signs, 68 characters in all: the banner line that an exported header
// is expected to start with.
const std::string Rule = "//" + std::string(66, '=');

// What the shell was asked to open, and what it answers.
struct ShellCall {
  // For a text preview this is the viewer's name; for the web page it is the path of the file
  // itself.
  std::string File;
  std::string Parameters;
};
// RecordShell appends to this list; SetUp empties it, and so does a test that checks the calls of
// each case separately.
std::vector<ShellCall> ShellCalls;
// Follows the ShellExecute convention that a value above 32 means success: 33 is the lowest
// success, and the failure cases use 32 and 2.
INT_PTR ShellAnswer = 33;

// Stands in for the shell, so no viewer or browser starts during a test. Null parameters are
// replaced before they reach std::string, which must not be built from a null pointer.
INT_PTR RecordShell(const char* file, const char* parameters) {
  ShellCalls.push_back({file, parameters != nullptr ? parameters : "<none>"});
  return ShellAnswer;
}

// True when every line feed of bytes follows a carriage return.
bool AllLinesEndInCrLf(const std::string& bytes) {
  // The test for index 0 comes first, so bytes[i - 1] is never read before the start. With
  // "a\r\nb\n" the feed at 2 passes and the one at 4 fails, because 'b' precedes it.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  // Text without a single line feed is refused too, so a missing or empty file, which
  // ReadFileBytes returns as an empty string, cannot pass.
  return bytes.find('\n') != std::string::npos;
}

// The name in the Export As dialog's file name field.
std::string FileNameField(HWND saveAs) {
  char name[MAX_PATH] = "";
  SendMessageA(saveAs, CDM_GETSPEC, sizeof name, reinterpret_cast<LPARAM>(name));
  return name;
}

// Tries the IDC_SAVEAS_FILE_NAME control first and falls back to cmb13, the file name combo box of
// the Explorer-style common dialogs.
void SetFileNameField(HWND saveAs, const std::string& name) {
  HWND field = GetDlgItem(saveAs, IDC_SAVEAS_FILE_NAME);
  SetWindowTextA(field != nullptr ? field : GetDlgItem(saveAs, cmb13), name.c_str());
}

// The child dialog (template 305) inside the Export As dialog.
HWND ExportChild(HWND saveAs) {
  // The child is recognised by the Preview button it holds. GetDlgItem looks only at direct
  // children, so each child window of the dialog is asked in turn.
  for (HWND child = GetWindow(saveAs, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgItem(child, IDC_EXPORT_PREVIEW) != nullptr) return child;
  }
  return nullptr;
}

// Gives each test a mode number of 0, a recording shell opener and a temporary folder of its own.
// The current directory and the TEMP and TMP variables belong to the whole process, so they are
// saved in SetUp and put back in TearDown.
class ExportDialogTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // The Export As dialog moves the current folder to where it saved.
    GetCurrentDirectoryA(sizeof SavedDirectory, SavedDirectory);
    // The mode number is a global that outlives a test; the names expected as mode0.h depend on
    // this reset.
    WinCeModeNumber = 0;
    ShellCalls.clear();
    ShellAnswer = 33;
    SetShellOpener(RecordShell);
    // An unset variable leaves the buffer empty, which TearDown reads as "delete the variable
    // again".
    GetEnvironmentVariableA("TEMP", SavedTemp, sizeof SavedTemp);
    GetEnvironmentVariableA("TMP", SavedTmp, sizeof SavedTmp);
    SetTemporaryFolder(Folder.Path + "\\");
  }
  void TearDown() override {
    SetShellOpener(nullptr);
    // Must happen before Folder is destroyed: Windows does not remove a directory that is still
    // the current directory of a process.
    SetCurrentDirectoryA(SavedDirectory);
    SetEnvironmentVariableA("TEMP", SavedTemp[0] != '\0' ? SavedTemp : nullptr);
    SetEnvironmentVariableA("TMP", SavedTmp[0] != '\0' ? SavedTmp : nullptr);
    MainWindowTest::TearDown();
  }
  // Sets both variables, because GetTempPathA looks at TMP before TEMP.
  static void SetTemporaryFolder(const std::string& folder) {
    SetEnvironmentVariableA("TEMP", folder.c_str());
    SetEnvironmentVariableA("TMP", folder.c_str());
  }
  // Export, with the Export list handled by chooseKind (which must end it).
  static void RunExport(std::vector<Step> steps) {
    // The script has to exist before the command is sent: SendMessageA returns only after the
    // command's modal dialogs have ended, and the script is what answers them.
    DialogScript script(std::move(steps));
    SendMessageA(MainWindow, WM_COMMAND, IDM_FILE_EXPORT, 0);
    Pump();
    // Differs when more windows came than steps: three steps and four windows give 3 against 4.
    // With three steps and two windows both counts are 2, so tests also check LastSeen or the
    // values their steps captured.
    EXPECT_EQ(script.StepsRun(), script.Seen.size());
    // Copied out because the script ends with this function.
    LastSeen = script.Seen;
  }
  // A step of the Export list that picks kind and presses "&Export As...".
  static Step Choose(int kind) {
    // Captures kind by value, since the step runs after Choose has returned.
    return [kind](HWND dialog) {
      SendDlgItemMessageA(dialog, IDC_EXPORT_LIST, LB_SETCURSEL, kind, 0);
      PostClick(dialog, IDOK);
    };
  }

  // Built before SetUp redirects TEMP and TMP, so it lies under the real temporary folder, and
  // removed only after TearDown has run.
  ScratchFolder Folder{"qvd_export"};
  char SavedDirectory[MAX_PATH] = "";
  char SavedTemp[MAX_PATH] = "";
  char SavedTmp[MAX_PATH] = "";
  static inline std::vector<SeenBox> LastSeen;
};

TEST_F(ExportDialogTest, ListsTheSixFormatsWithTheModeNumberAndSelectsTheFirst) {
  std::vector<std::string> items;
  int selected = -1;
  std::string title;
  // The controls are read inside the step, while the dialog exists. Capturing by reference works
  // because RunExport returns only after the steps have run.
  RunExport({[&](HWND dialog) {
    title = WindowText(dialog);
    items = ListItems(GetDlgItem(dialog, IDC_EXPORT_LIST));
    selected = static_cast<int>(SendDlgItemMessageA(dialog, IDC_EXPORT_LIST, LB_GETCURSEL, 0, 0));
    PostClick(dialog, IDCANCEL);
  }});
  EXPECT_EQ(title, "Export");
  // The tabs are part of the compared text, and mode0.h reflects the mode number 0 from SetUp.
  const std::vector<std::string> expected = {
      "C Header File for QVD62811 HAL-Based Applications\t[appcfg.h]",
      "C Header File Defining a Map of QVD62811 Registers\t[chip.h]",
      "C Header File for QVD62811 WinCE Drivers \t\t[mode0.h]",
      "C Header File for QVD62811 Generic Drivers \t\t[qvd62811.h]",
      "Comma-Delimited File Containing Current Configuration\t[qvd62811.csv]",
      "QVD62811 Register Quick Reference\t\t\t[qvd62811.html]",
  };
  EXPECT_EQ(items, expected);
  EXPECT_EQ(selected, 0);
}

// Each kind's Export As dialog: title, the renamed Save button, the default
// name, the first filter and the Options button only for the WinCE header.
TEST_F(ExportDialogTest, ExportAsOffersEachKindsNameAndFilters) {
  const struct {
    int Kind;
    const char* Name;
    const char* Filter;
    bool Options;
  } cases[] = {
      {0, "appcfg.h", "Header Files (*.h)", false},
      {1, "chip.h", "Header Files (*.h)", false},
      {2, "mode0.h", "Header Files (*.h)", true},
      {3, "qvd62811.h", "Header Files (*.h)", false},
      {4, "qvd62811.csv", "Comma-Separated-Value Files (*.csv)", false},
      {5, "qvd62811.html", "Web Page Files (*.html)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    std::string title, button, name, first, second;
    // Starts as the opposite of what is expected, so the check fails if the step never runs.
    bool options = !c.Options;
    HWND owner = nullptr;
    RunExport({Choose(c.Kind), [&](HWND saveAs) {
                 title = WindowText(saveAs);
                 owner = GetWindow(saveAs, GW_OWNER);
                 button = ItemText(saveAs, IDOK);
                 name = FileNameField(saveAs);
                 char text[256] = "";
                 SendDlgItemMessageA(saveAs, cmb1, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
                 first = text;
                 // Cleared so that a missing second filter cannot pass with the text of the first.
                 text[0] = '\0';
                 SendDlgItemMessageA(saveAs, cmb1, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
                 second = text;
                 options = IsWindowEnabled(GetDlgItem(ExportChild(saveAs), IDC_EXPORT_OPTIONS));
                 PostClick(saveAs, IDCANCEL);
               }});
    EXPECT_EQ(title, "Export As");
    EXPECT_EQ(owner, MainWindow);
    EXPECT_EQ(button, "&Export");
    EXPECT_EQ(name, c.Name);
    EXPECT_EQ(first, c.Filter);
    EXPECT_EQ(second, "All Files (*.*)");
    EXPECT_EQ(options, c.Options);
  }
  EXPECT_TRUE(std::filesystem::is_empty(Folder.Path)) << "a cancelled Export As writes nothing";
}

// A double click exports too; an existing file is asked about and replaced.
TEST_F(ExportDialogTest, ExportWritesTheChosenFileWithCrLfLineEnds) {
  const std::string target = Folder / "out.h";
  // Longer than the export will be, so remains of the old content would show in both the size and
  // the text.
  WriteFileBytes(target, std::string(100000, 'x'));
  RunExport({[](HWND dialog) {
               SendDlgItemMessageA(dialog, IDC_EXPORT_LIST, LB_SETCURSEL, 3, 0);
               // Posted rather than sent, so this step returns before the double click opens the
               // next dialog. The notification carries the list's handle, as a real one does.
               PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_EXPORT_LIST, LBN_DBLCLK),
                            reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_EXPORT_LIST)));
             },
             [&](HWND saveAs) {
               SetFileNameField(saveAs, target.c_str());
               PostClick(saveAs, IDOK);
             },
             [](HWND overwrite) { PostClick(overwrite, IDYES); }});
  ASSERT_EQ(LastSeen.size(), 3u) << "the system asks before replacing the file";
  const std::string bytes = ReadFileBytes(target);
  // Searching backwards from position 0 can match only at the start, so this is a "starts with"
  // test.
  EXPECT_EQ(bytes.rfind(Rule + "\r\n//\r\n//  Generic Header information generated by "
                               "62811CFG.EXE (Build 10)\r\n",
                        0),
            0u);
  EXPECT_LT(bytes.size(), 100000u) << "replaced, not appended to";
  EXPECT_EQ(bytes.find("xxxxxxxx"), std::string::npos) << "replaced, not appended to";
  EXPECT_TRUE(AllLinesEndInCrLf(bytes));
  EXPECT_TRUE(ShellCalls.empty());
  EXPECT_EQ(WindowText(MainWindow).find("out.h"), std::string::npos);
}

// Options sets the mode number; OK or Cancel, the name field follows the
// number as it then is; the file and a later Export list carry it.
TEST_F(ExportDialogTest, OptionsSetTheModeNumberAndTheFileName) {
  const std::string target = Folder / "mode7.h";
  std::string shownAtStart, nameAfterOk, nameAfterCancel, caption;
  LRESULT range = 0;
  RunExport({Choose(2),
             [&](HWND saveAs) {
               HWND child = ExportChild(saveAs);
               // The script is re-entered here: while this step waits in Click, the options dialog
               // is answered by the next step. That works because Take advances its index before
               // it runs a step.
               Click(child, IDC_EXPORT_OPTIONS);  // runs the options dialog to its end
               nameAfterOk = FileNameField(saveAs);
               // A different name makes the update visible after Cancel: the field must return to
               // mode7.h, not stay as typed or become mode9.h.
               SetFileNameField(saveAs, "typed.h");
               Click(child, IDC_EXPORT_OPTIONS);
               nameAfterCancel = FileNameField(saveAs);
               SetFileNameField(saveAs, target.c_str());
               PostClick(saveAs, IDOK);
             },
             [&](HWND options) {
               caption = WindowText(options);
               shownAtStart = ItemText(options, IDC_WINCE_MODE);
               // UDM_GETRANGE returns the maximum in the low word and the minimum in the high
               // word.
               range = SendDlgItemMessageA(options, IDC_WINCE_MODE_SPIN, UDM_GETRANGE, 0, 0);
               SetDlgItemTextA(options, IDC_WINCE_MODE, "7");
               PostClick(options, IDOK);
             },
             [&](HWND options) {
               SetDlgItemTextA(options, IDC_WINCE_MODE, "9");
               PostClick(options, IDCANCEL);
             }});
  EXPECT_EQ(caption, "WinCE Header File Export Options");
  EXPECT_EQ(shownAtStart, "0");
  EXPECT_EQ(range, MAKELONG(1000, 0)) << "maximum 1000, minimum 0";
  EXPECT_EQ(nameAfterOk, "mode7.h");
  EXPECT_EQ(nameAfterCancel, "mode7.h");
  EXPECT_EQ(WinCeModeNumber, 7u);
  const std::string bytes = ReadFileBytes(target);
  EXPECT_NE(bytes.find("__MODE7_H__"), std::string::npos);
  EXPECT_NE(bytes.find("// Mode #7:"), std::string::npos);

  std::vector<std::string> items;
  RunExport({[&](HWND dialog) {
    items = ListItems(GetDlgItem(dialog, IDC_EXPORT_LIST));
    PostClick(dialog, IDCANCEL);
  }});
  // Stops the test before items[2] is read from a shorter list.
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[2], "C Header File for QVD62811 WinCE Drivers \t\t[mode7.h]");
}

// OK reads the value text with the decimal reader; what it refuses, and a
// number past 1000, leaves the mode number as it was (5 here).
TEST_F(ExportDialogTest, OptionsReadTheModeLikeEveryDecimalField) {
  const struct {
    const char* Text;
    unsigned Mode;
  } cases[] = {
      {"", 0},     {"12", 12}, {" 25 ", 25}, {"3.7", 3},  {"1000", 1000},
      {"1001", 5}, {"1x", 5},  {"-1", 5},    {"0x10", 5},
  };
  // The nine clicks in this one step open nine options dialogs, each answered by a step appended
  // below in the same order as the cases, so eleven windows are expected.
  std::vector<Step> steps = {Choose(2), [&](HWND saveAs) {
                               for (std::size_t i = 0; i < std::size(cases); ++i) {
                                 // Set back before each case, so a refused text shows as 5 and not
                                 // as the result of the case before.
                                 WinCeModeNumber = 5;
                                 Click(ExportChild(saveAs), IDC_EXPORT_OPTIONS);
                                 EXPECT_EQ(WinCeModeNumber, cases[i].Mode) << cases[i].Text;
                               }
                               PostClick(saveAs, IDCANCEL);
                             }};
  for (const auto& c : cases) {
    // Holds a reference into cases, which outlives the run because RunExport returns before the
    // test ends.
    steps.push_back([&c](HWND options) {
      EXPECT_EQ(ItemText(options, IDC_WINCE_MODE), "5") << "the position is the mode number";
      SetDlgItemTextA(options, IDC_WINCE_MODE, c.Text);
      PostClick(options, IDOK);
    });
  }
  RunExport(steps);
}

// Preview writes the kind's file into the temporary folder and opens it:
// the text viewer with the path as its parameters, or the file itself.
TEST_F(ExportDialogTest, PreviewWritesTheTemporaryFileAndOpensIt) {
  const struct {
    int Kind;
    unsigned Mode;
    const char* Name;
    bool Viewer;
    const char* Start;
  } cases[] = {
      {0, 0, "appcfg.h", true, "//="},
      {2, 4, "mode4.h", true, "//="},
      {3, 0, "qvd62811.h", true, "//="},
      {4, 0, "qvd62811.csv", true, ""},
      {5, 0, "qvd62811.html", false, "<HTML>\r\n<HEAD>\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WinCeModeNumber = c.Mode;
    ShellCalls.clear();
    bool stillOpen = false;
    RunExport({Choose(c.Kind), [&](HWND saveAs) {
                 // The preview has finished when Click returns, so the next line can check that
                 // the Export As dialog is still on screen.
                 Click(ExportChild(saveAs), IDC_EXPORT_PREVIEW);
                 stillOpen = IsWindowVisible(saveAs) != FALSE;
                 PostClick(saveAs, IDCANCEL);
               }});
    const std::string path = Folder / c.Name;
    // Exactly one call is required before ShellCalls[0] is read below.
    ASSERT_EQ(ShellCalls.size(), 1u);
    if (c.Viewer) {
      EXPECT_EQ(ShellCalls[0].File, "notepad.exe");
      EXPECT_EQ(ShellCalls[0].Parameters, path);
    } else {
      EXPECT_EQ(ShellCalls[0].File, path);
      EXPECT_EQ(ShellCalls[0].Parameters, "<none>");
    }
    EXPECT_TRUE(stillOpen);
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.rfind(c.Start, 0), 0u);
    EXPECT_TRUE(AllLinesEndInCrLf(bytes));
  }
}

// The writer's two failures, each in a warning box with the full path.
TEST_F(ExportDialogTest, FailuresToCreateOrToOpenAreReported) {
  // This folder is never created, so creating a file inside it fails.
  const std::string missing = Folder / "missing";
  const struct {
    ExportKind Kind;
    const char* Path;             // nullptr: a preview
    const char* TemporaryFolder;  // nullptr: the test's folder
    INT_PTR Shell;
    std::string Text;
    // Number of shell calls expected: 1 when the file was written but could not be opened, 0 when
    // creating it had already failed.
    std::size_t Opened;
  } cases[] = {
      {ExportKind::HtmlReference, nullptr, nullptr, 32,
       "Failed to execute file " + (Folder / "qvd62811.html"), 1},
      {ExportKind::AppConfigHeader, nullptr, nullptr, 2,
       "Failed to preview file " + (Folder / "appcfg.h"), 1},
      {ExportKind::Csv, nullptr, "missing", 33,
       "Failed to create file " + missing + "\\qvd62811.csv", 0},
      {ExportKind::ChipHeader, "missing", nullptr, 33,
       "Failed to create file " + missing + "\\chip.h", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    ShellCalls.clear();
    ShellAnswer = c.Shell;
    // The table's TemporaryFolder and Path serve only as switches: any value but null selects the
    // missing folder.
    SetTemporaryFolder(c.TemporaryFolder != nullptr ? missing + "\\" : Folder.Path + "\\");
    const std::string path = c.Path != nullptr ? missing + "\\chip.h" : "";
    bool result = true;
    {
      // ExportOrPreview is called directly, without the dialogs, so the warning box is the only
      // window the script has to answer.
      DialogScript script({PressOk});
      result = ExportOrPreview(c.Kind, c.Path != nullptr ? path.c_str() : nullptr);
      ASSERT_EQ(script.Seen.size(), 1u);
      EXPECT_EQ(script.Seen[0].Text, c.Text);
      EXPECT_STREQ(script.Seen[0].Icon, "warning");
      EXPECT_EQ(script.Seen[0].Title, "62811CFG");
    }
    EXPECT_FALSE(result);
    EXPECT_EQ(ShellCalls.size(), c.Opened);
  }
  // Written by the first case, whose opening failed with 32; the failure must not delete the file.
  EXPECT_TRUE(std::filesystem::exists(Folder / "qvd62811.html")) << "the written file stays";
}

}  // namespace
}  // namespace qvd::test
