#include "ui/app/main_window.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "imagefiles/config_file.h"
#include "imagefiles/file_system.h"
#include "model/ascii_text.h"
#include "resource_ids.h"
#include "ui/app/page_switching.h"
#include "ui/app/page_tables.h"
#include "ui/dialogs/about_box.h"
#include "ui/dialogs/configure_multiple.h"
#include "ui/dialogs/export_dialog.h"
#include "ui/framework/colours.h"
#include "ui/framework/common_controls.h"
#include "ui/framework/control_table.h"
#include "ui/framework/diagnostics.h"
#include "ui/framework/dialog.h"
#include "ui/framework/file_chooser.h"
#include "ui/framework/message_box.h"
#include "ui/framework/program.h"
#include "ui/framework/slider.h"
#include "ui/framework/temp_buffer.h"
#include "ui/framework/tooltips.h"
#include "ui/pages/pages.h"

namespace qvd {

HWND TabControl = nullptr;
// Path of the open image; an empty string means that none is open, which greys Save and Save As
// and makes both save functions return false at once.
char CurrentFile[CurrentFileSize] = "";
// Row of TooltipDelays in force, kept in step with the menu's check mark; 1 is the 250 ms row.
int TooltipDelayIndex = 1;

const TooltipDelay TooltipDelays[TooltipDelayCount] = {
    {IDM_TIP_DELAY_100MS, "100 ms", 100},  {IDM_TIP_DELAY_250MS, "250 ms", 250},
    {IDM_TIP_DELAY_500MS, "500 ms", 500},  {IDM_TIP_DELAY_1S, "1 second", 1000},
    {IDM_TIP_DELAY_2S, "2 seconds", 2000}, {IDM_TIP_DELAY_5S, "5 seconds", 5000},
};
// A delay command's row is its distance from the first delay command.
static_assert(IDM_TIP_DELAY_100MS + 1 == IDM_TIP_DELAY_250MS &&
              IDM_TIP_DELAY_250MS + 1 == IDM_TIP_DELAY_500MS &&
              IDM_TIP_DELAY_500MS + 1 == IDM_TIP_DELAY_1S &&
              IDM_TIP_DELAY_1S + 1 == IDM_TIP_DELAY_2S && IDM_TIP_DELAY_2S + 1 == IDM_TIP_DELAY_5S);
// Together with the run of consecutive numbers above, this keeps every index that OnCommand
// computes inside the table: 40026 - 40021 + 1 = 6 rows.
static_assert(IDM_TIP_DELAY_5S - IDM_TIP_DELAY_100MS + 1 == TooltipDelayCount);

namespace {
// Declared ahead of their bodies because the Actions table below takes their addresses.
bool OpenImage(const char* path);
bool SaveImage(const char* current, const char* copy);
}  // namespace

// File, batch and export work goes through these pointers, and callers test each one for null
// first: an empty entry makes open and save report failure, and makes the other two commands do
// nothing.
MainWindowActions Actions = {OpenImage, SaveImage, ShowConfigureMultiple, ShowExportDialog};

const char MakerWebSite[] = "https://www.qtx-displays.example/";

namespace {
constexpr char MainClassName[] = "62811CFG";

enum Command {
  CmdEnter = IDOK,
  CmdOpen = IDM_FILE_OPEN,
  CmdSave = IDM_FILE_SAVE,
  CmdSaveAs = IDM_FILE_SAVE_AS,
  CmdConfigureMultiple = IDM_FILE_CONFIGURE_MULTIPLE,
  CmdExport = IDM_FILE_EXPORT,
  CmdExit = IDM_FILE_EXIT,
  CmdTooltips = IDM_HELP_TOOLTIPS,
  CmdUpdateControls = IDM_HELP_UPDATE_COMCTL,
  CmdAbout = IDM_HELP_ABOUT,
  CmdFirstDelay = IDM_TIP_DELAY_100MS,
  CmdLastDelay = IDM_TIP_DELAY_5S,
  CmdWebSite = IDM_HELP_WEB,
};

// Label and pattern pairs, each string ended by a NUL. The list ends at an empty string, so the
// last explicit NUL and the literal's own terminator are both needed.
constexpr char OpenFilters[] =
    "All Configurable Files (.exe;.s9;.idp;.elf;.lvb;.prc)\0*.exe;*.s9;*.idp;*.elf;*.lvb;*.prc\0"
    "EXE Files\0*.EXE\0"
    "ELF Files\0*.ELF\0"
    "S9 Files\0*.S9\0"
    "IDP Files\0*.IDP\0"
    "LVEB-SH3 Files\0*.LVB\0"
    "PRC Files\0*.PRC\0"
    "All Files (*.*)\0*.*\0";

// One row per file type: the extension compared without regard to case, and the filter list the
// Save As dialog then offers.
struct SaveAsKind {
  const char* Extension;
  const char* Filters;
};
constexpr SaveAsKind SaveAsKinds[] = {
    {"EXE", "EXE Files\0*.EXE\0All Files (*.*)\0*.*\0"},
    {"ELF", "ELF Files\0*.ELF\0All Files (*.*)\0*.*\0"},
    {"S9", "S9 Files\0*.S9\0All Files (*.*)\0*.*\0"},
    {"IDP", "IDP Files\0*.IDP\0All Files (*.*)\0*.*\0"},
    {"LVB", "LVEB-SH3 Files\0*.LVB\0All Files (*.*)\0*.*\0"},
    {"PRC", "PRC Files\0*.PRC\0All Files (*.*)\0*.*\0"},
};
// What the title puts before "Build": nothing in this program.
constexpr char BuildLabelPrefix[] = "";

constexpr char AllFilesFilter[] = "All Files (*.*)\0*.*\0";

// The header that Enter in the register list hands to the page.
NMHDR ListReturnHeader = {};

// Returns a pointer into the given path, just past its last backslash, slash or colon, so it lives
// only as long as the path does. "C:\work\demo.exe" gives "demo.exe", a bare name comes back
// whole, and a path ending in a separator gives an empty string.
const char* FileNamePart(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  return name;
}

class MainDialog : public Dialog {
 public:
  // What the pages remember, for the window's life (CreateMainWindow).
  PageStates* States = nullptr;

 private:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnInitDialog() override;
  bool OnCommand(int command, int notification) override;
  INT_PTR OnNotify(NMHDR* header) override;
  bool OnClose() override;
  bool OnDestroy() override;
  void OnInitMenuPopup();
  INT_PTR OnColour(HDC dc, HWND control);
  INT_PTR OnMouseActivate(HWND topLevel, int hit);
  void OnDropFiles(HDROP drop);

  void OnEnter();
  void OnOpen();
  void OnSave();
  void OnSaveAs();

  // Brush for the highlighted Diagnostics box, created in OnInitDialog, lent to the system by
  // OnColour and deleted in OnDestroy.
  HBRUSH Highlight = nullptr;
};

MainDialog TheMainDialog;

INT_PTR MainDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITMENUPOPUP:
      // The high word is nonzero for the window's system menu, which holds none of these commands.
      if (HIWORD(lParam) == 0) OnInitMenuPopup();
      return FALSE;
    // Both messages are needed to catch edit controls: a read-only or disabled edit, such as the
    // Diagnostics box, asks for its colours with the static message.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      return OnColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_ACTIVATEAPP:
      AppActive = wParam != FALSE;
      return FALSE;
    case WM_MOUSEACTIVATE:
      return OnMouseActivate(reinterpret_cast<HWND>(wParam), LOWORD(lParam));
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return TRUE;
    default:
      return Dialog::OnMessage(message, wParam, lParam);
  }
}

INT_PTR MainDialog::OnInitDialog() {
  if (Highlight == nullptr) Highlight = CreateSolidBrush(DiagnosticsHighlightColour);
  // Set here as well as in CreateMainWindow, because this handler runs while the dialog is still
  // being created, before the creating call has returned a handle.
  MainWindow = Window;
  SetMainTitle(Window);
  BindSettingControls();
  Config().RecomputeFrameRate();
  Config().UpdateLineByteCount();
  DragAcceptFiles(Window, TRUE);
  return TRUE;
}

bool MainDialog::OnCommand(int command, int /*notification*/) {
  // The delay commands are handled as a range, their offset being the table row: 40023 - 40021 = 2
  // selects 500 ms.
  if (command >= CmdFirstDelay && command <= CmdLastDelay) {
    TooltipDelayIndex = command - CmdFirstDelay;
    SetTooltipDelay(TooltipWindow, TooltipDelays[TooltipDelayIndex].Milliseconds);
    return true;
  }
  switch (command) {
    case CmdEnter:
      OnEnter();
      return true;
    case IDCANCEL:
      return true;  // Escape leaves the window open
    case CmdOpen:
      OnOpen();
      return true;
    case CmdSave:
      OnSave();
      return true;
    case CmdSaveAs:
      OnSaveAs();
      return true;
    case CmdConfigureMultiple:
      if (Actions.ConfigureMultiple != nullptr) Actions.ConfigureMultiple(Window, nullptr);
      return true;
    case CmdExport:
      if (Actions.Export != nullptr) Actions.Export(Window);
      return true;
    case CmdExit:
      // Exit goes through the same close message as the title bar button, so OnClose marks the
      // pending input state before the window is destroyed.
      PostMessageA(Window, WM_CLOSE, 0, 0);
      return true;
    case CmdTooltips:
      // The new state is the opposite of the menu's check mark, which OnInitMenuPopup sets from
      // TooltipsEnabled each time a menu opens.
      TooltipsEnabled =
          (GetMenuState(GetMenu(Window), CmdTooltips, MF_BYCOMMAND) & MF_CHECKED) == 0;
      return true;
    case CmdWebSite:
      ShellExecuteA(nullptr, "open", MakerWebSite, nullptr, nullptr, SW_SHOWNORMAL);
      return true;
    case CmdUpdateControls:
      if (OfferCommonControlsUpdate()) PostMessageA(Window, WM_CLOSE, 0, 0);
      return true;
    case CmdAbout:
      ShowAbout(Window);
      return true;
    default:
      return false;
  }
}

// Gives Enter a meaning by the focused control: in an edit field it moves the focus to the page's
// next control, and in a list it reaches the page as a return notice. Other controls ignore it.
void MainDialog::OnEnter() {
  HWND focus = GetFocus();
  if (focus == nullptr) return;
  if (HasWindowClass(focus, "EDIT")) {
    if (CurrentPage != nullptr) PostMessageA(CurrentPage, WM_NEXTDLGCTL, 0, 0);
  } else if (HasWindowClass(focus, "SysListView32")) {
    ListReturnHeader.hwndFrom = focus;
    ListReturnHeader.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(focus));
    ListReturnHeader.code = NM_RETURN;
    if (CurrentPage != nullptr) {
      // The message is posted, so the page reads the header after this function has returned; that
      // is why the header is static and not a local.
      PostMessageA(CurrentPage, MSG_LIST_RETURN, ListReturnHeader.idFrom,
                   reinterpret_cast<LPARAM>(&ListReturnHeader));
    }
  }
}

void MainDialog::OnOpen() {
  char path[CurrentFileSize];
  if (ChooseFile(Window, path, sizeof path, 1, "Open", OpenFilters, "exe",
                 CF_OPEN | CF_MUSTEXIST)) {
    OpenImageFile(path);
  }
}

void MainDialog::OnSave() { SaveCurrentFile(); }

void MainDialog::OnSaveAs() {
  if (CurrentFile[0] == '\0') return;
  char path[CurrentFileSize];
  lstrcpynA(path, CurrentFile, sizeof path);
  const char* filters = AllFilesFilter;
  const char* extension = nullptr;
  const char* dot = std::strrchr(FileNamePart(CurrentFile), '.');
  if (dot != nullptr && dot[1] != '\0') {
    extension = dot + 1;
    for (const SaveAsKind& kind : SaveAsKinds) {
      if (EqualIgnoringCase(extension, kind.Extension)) filters = kind.Filters;
    }
  }
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = Window;
  dialog.lpstrFilter = filters;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.lpstrTitle = "Save As";
  dialog.lpstrDefExt = extension;
  dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  if (GetSaveFileNameA(&dialog)) SaveCurrentFileAs(path);
}

// Brings the menu up to date just before it is shown, so code that changes the current file or the
// tooltip state need not touch the menu.
void MainDialog::OnInitMenuPopup() {
  HMENU menu = GetMenu(Window);
  const UINT fileState = CurrentFile[0] != '\0' ? MF_ENABLED : MF_GRAYED;
  EnableMenuItem(menu, CmdSave, MF_BYCOMMAND | fileState);
  EnableMenuItem(menu, CmdSaveAs, MF_BYCOMMAND | fileState);
  CheckMenuItem(menu, CmdTooltips, MF_BYCOMMAND | (TooltipsEnabled ? MF_CHECKED : MF_UNCHECKED));
  EnableMenuItem(menu, CmdTooltips,
                 MF_BYCOMMAND | (TooltipWindow != nullptr ? MF_ENABLED : MF_GRAYED));
  char text[64];
  std::snprintf(text, sizeof text, "&About %sCFG...", ControllerNumber);
  ModifyMenuA(menu, CmdAbout, MF_BYCOMMAND | MF_STRING, CmdAbout, text);
  for (int i = 0; i < TooltipDelayCount; ++i) {
    CheckMenuItem(menu, TooltipDelays[i].Command,
                  MF_BYCOMMAND | (i == TooltipDelayIndex ? MF_CHECKED : MF_UNCHECKED));
  }
}

INT_PTR MainDialog::OnNotify(NMHDR* header) {
  switch (header->code) {
    case TCN_SELCHANGING:
      // TRUE refuses the tab change, which keeps the user on a page whose input is still in error.
      SetResult(CurrentPage != nullptr && HasPendingInputError() ? TRUE : FALSE);
      return TRUE;
    case TCN_SELCHANGE:
      ShowPage(TabCtrl_GetCurSel(TabControl));
      SetResult(0);
      return TRUE;
    case TTN_NEEDTEXTA:
      GetTipText(reinterpret_cast<NMTTDISPINFOA*>(header));
      SetResult(0);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR MainDialog::OnColour(HDC dc, HWND control) {
  if (GetDlgCtrlID(control) != IDC_DIAGNOSTICS) return FALSE;
  SetTextColor(dc, NoteTextColour);
  if (DiagnosticsHighlighted && Highlight != nullptr) {
    SetBkColor(dc, DiagnosticsHighlightColour);
    // The returned brush paints the box's area behind the text, while SetBkColor covers the text
    // cells, so both must have the same colour.
    return reinterpret_cast<INT_PTR>(Highlight);
  }
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}

// A click in the client area that only brings the window to the front is swallowed, so it cannot
// change a setting by accident. Clicks in the already active window, on its frame or on its icon
// take the default path.
INT_PTR MainDialog::OnMouseActivate(HWND topLevel, int hit) {
  if (!IsIconic(Window) && hit == HTCLIENT && topLevel != GetActiveWindow()) {
    SetResult(MA_ACTIVATEANDEAT);
    return TRUE;
  }
  return FALSE;
}

// Packs the dropped paths into one block, each ended by a NUL with one more NUL after the last,
// and hands it to the batch dialog. Names of 8 and 10 characters need 1 + 9 + 11 = 21 bytes, and
// the final NUL goes to index 20. The block is freed on return, so the receiver must not keep the
// pointer.
void MainDialog::OnDropFiles(HDROP drop) {
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  std::size_t total = 1;
  for (UINT i = 0; i < count; ++i) total += DragQueryFileA(drop, i, nullptr, 0) + 1;
  char* list = static_cast<char*>(GlobalAlloc(GPTR, total));
  if (list != nullptr) {
    std::size_t used = 0;
    for (UINT i = 0; i < count; ++i) {
      used += DragQueryFileA(drop, i, list + used, static_cast<UINT>(total - used)) + 1;
    }
    list[used] = '\0';
    if (Actions.ConfigureMultiple != nullptr) Actions.ConfigureMultiple(Window, list);
    GlobalFree(list);
  }
  DragFinish(drop);
}

bool MainDialog::OnClose() {
  // Values that controls give up while the window is torn down must not
  // rewrite the Diagnostics box.
  PendingInputError = ClosingMarker;
  DestroyWindow(Window);
  return true;
}

bool MainDialog::OnDestroy() {
  DestroyPage();
  States = nullptr;
  if (Highlight != nullptr) {
    DeleteObject(Highlight);
    Highlight = nullptr;
  }
  // The tooltip window goes with its owner.
  MainWindow = nullptr;
  TabControl = nullptr;
  TooltipWindow = nullptr;
  PostQuitMessage(0);
  return true;
}

// The focused page control gives up its value first.
void GiveUpPageFocus() {
  // SetFocus notifies the control losing the focus before it returns, so an edited value is handed
  // over before the caller opens or saves.
  if (CurrentPage != nullptr) SetFocus(TabControl);
}

// Names CurrentFile, so after Save As it must run once the new path has been stored.
void ReportSaved() { ShowMessage(MainWindow, MB_OK | MB_ICONINFORMATION, MsgSaved, CurrentFile); }

bool OpenImage(const char* path) {
  MessageBoxReporter reporter;
  return OpenConfigFile(Config(), path, reporter);
}

bool SaveImage(const char* current, const char* copy) {
  MessageBoxReporter reporter;
  return SaveConfigFile(Config(), current, copy, false, reporter);
}
}  // namespace

// Nothing changes on failure: the former file stays current and its title remains. On success the
// selected page is shown again, so that its controls take up the newly loaded settings.
bool OpenImageFile(const char* path) {
  GiveUpPageFocus();
  if (Actions.OpenFile == nullptr || !Actions.OpenFile(path)) return false;
  lstrcpynA(CurrentFile, path, CurrentFileSize);
  SetMainTitle(MainWindow);
  ShowPage(TabCtrl_GetCurSel(TabControl));
  WriteDiagnostics(IDC_DIAGNOSTICS, DIAG_FORCE, nullptr);
  return true;
}

// Takes the first argument after the program name. An unquoted one runs to the end of the line, so
// blanks inside it survive and only trailing ones are cut: p.exe my file.exe gives "my file.exe".
// A quoted one ends at the next quote, or at the end of the line if none follows. Without an
// argument the result is empty.
std::string CommandLineImage(const char* commandLine) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const char* p = commandLine;
  // The program's name: quoted up to the next quote, else up to a blank.
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p != '\0' && !blank(*p)) ++p;
  }
  while (blank(*p)) ++p;
  if (*p == '"') {
    const char* start = ++p;
    while (*p != '\0' && *p != '"') ++p;
    return std::string(start, p);
  }
  const char* end = p + std::strlen(p);
  while (end > p && blank(end[-1])) --end;
  return std::string(p, end);
}

bool OpenNamedImage(const char* path) {
  char full[CurrentFileSize];
  const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) {
    const Failure failure{Reason::System,
                          length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE};
    ShowMessage(MainWindow, MB_OK | MB_ICONWARNING, MsgOpenFailed, path,
                FailureText(failure).c_str());
    return false;
  }
  return OpenImageFile(full);
}

bool SaveCurrentFile() {
  if (CurrentFile[0] == '\0') return false;
  GiveUpPageFocus();
  if (Actions.SaveFile == nullptr) return false;
  // A null second path means saving in place; SaveCurrentFileAs passes the new path there.
  if (!Actions.SaveFile(CurrentFile, nullptr)) {
    // Save and Save As stay greyed until a file is opened again.
    CurrentFile[0] = '\0';
    SetMainTitle(MainWindow);
    return false;
  }
  ReportSaved();
  return true;
}

bool SaveCurrentFileAs(const char* path) {
  if (CurrentFile[0] == '\0') return false;
  if (Actions.SaveFile == nullptr || !Actions.SaveFile(CurrentFile, path)) return false;
  lstrcpynA(CurrentFile, path, CurrentFileSize);
  SetMainTitle(MainWindow);
  ReportSaved();
  return true;
}

// Copies the system dialog class under the program's own name, which keeps the extra window bytes
// DefDlgProcA relies on, and adds the icon and menu. It must run before CreateMainWindow, whose
// template names this class. A class that is already registered counts as success.
bool RegisterMainClass() {
  WNDCLASSEXA cls = {};
  cls.cbSize = sizeof cls;
  if (!GetClassInfoExA(nullptr, "#32770", &cls)) return false;
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = DefDlgProcA;
  cls.hInstance = AppInstance;
  cls.hIcon = LoadIconA(AppInstance, MAKEINTRESOURCEA(IDI_MAIN));
  cls.hIconSm = nullptr;
  cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  cls.lpszMenuName = MAKEINTRESOURCEA(IDR_MAIN_MENU);
  cls.lpszClassName = MainClassName;
  return RegisterClassExA(&cls) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void SetMainTitle(HWND window) {
  char* title = TempBuffer();
  if (title == nullptr) return;
  std::size_t used = 0;
  if (CurrentFile[0] != '\0') {
    used = static_cast<std::size_t>(
        std::snprintf(title, TempBufferMinimum, "%s - ", FileNamePart(CurrentFile)));
  }
  // snprintf returns the length it wanted to write, which can exceed the buffer; the test keeps
  // the second write inside it. For "demo.exe" the first part takes 11 characters and the rest
  // starts at offset 11.
  if (used < TempBufferMinimum) {
    std::snprintf(title + used, TempBufferMinimum - used,
                  "QVD%s Configuration Utility  (%sBuild %d)", ControllerNumber, BuildLabelPrefix,
                  GetBuildNumber());
  }
  SetWindowTextA(window, title);
}

PageStates* MainPageStates() { return TheMainDialog.States; }

bool CreateMainWindow(int showCommand, PageStates& states) {
  // The framework's tips and setting bindings read the pages' controls here.
  SetControlTable(ControlTable, ControlCount);
  TheMainDialog.States = &states;
  HWND window = TheMainDialog.Create(nullptr, IDD_MAIN);
  if (window == nullptr) return false;
  MainWindow = window;
  TabControl = GetDlgItem(window, IDC_TABS);

  RECT placed;
  GetWindowRect(window, &placed);
  HWND probe = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED | WS_DISABLED, CW_USEDEFAULT,
                               CW_USEDEFAULT, placed.right - placed.left,
                               placed.bottom - placed.top, nullptr, nullptr, AppInstance, nullptr);
  if (probe != nullptr) {
    RECT where;
    GetWindowRect(probe, &where);
    SetWindowPos(window, nullptr, where.left, where.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    DestroyWindow(probe);
  }

  InstallSlider();
  TooltipWindow = CreateTooltipWindow(window);
  if (TooltipWindow != nullptr) {
    TooltipsEnabled = true;
    SetPanelListTip(Panels().PanelDebugMode());
  }
  if (CreateTabs(window) == nullptr) return false;
  TabControl = GetDlgItem(window, IDC_TABS);
  EnumChildWindows(window, AddControlTips, TRUE);
  ShowWindow(window, showCommand);
  ShowPage(0);
  return true;
}

int RunProgram(HINSTANCE instance, int showCommand, const char* image) {
  AppInstance = instance;
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  int exitCode = 0;
  PageStates states;
  if (GetCommonControlsVersion() < RequiredCommonControls) {
    OfferCommonControlsUpdate();
  } else if (RegisterMainClass() && CreateMainWindow(showCommand, states)) {
    if (image != nullptr && image[0] != '\0') {
      UpdateWindow(MainWindow);
      OpenNamedImage(image);
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      if (CurrentPage != nullptr && IsDialogMessageA(CurrentPage, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    exitCode = static_cast<int>(message.wParam);
  }
  RemoveSlider();
  FreeTempBuffers();
  return exitCode;
}

}  // namespace qvd
