/*
 * Lets the user gather a list of files and write the current configuration into each of them. The
 * left side browses the process's current directory, which doubles as the dialog's idea of where
 * it is, so entering a folder changes it for the whole program. Files reach the selected list from
 * there, by dropping or from the caller's initial list, and they pass through AddUnique, which
 * stores paths and keeps duplicates out. Configure then takes a copy of that list, saves into one
 * file after another, and closes the box after a summary.
 */
#include "ui/dialogs/configure_multiple.h"

#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagefiles/config_file.h"
#include "resource_ids.h"
#include "ui/framework/dialog.h"
#include "ui/framework/message_box.h"
#include "ui/framework/program.h"
#include "ui/framework/temp_buffer.h"

namespace qvd {
namespace {

constexpr char MsgNoFiles[] = "ERROR: No files selected!";
constexpr char SummaryHeading[] = "Summary of configured files:\n\n";
constexpr int ListExtent = 1024;  // horizontal extent of both lists, pixels
constexpr int TextIndent = 2;     // item text starts this far right of the edge

// Every control that Configure greys while it runs.
constexpr int BusyControls[] = {
    IDC_MULTI_FILES,      IDC_MULTI_SELECTED,   IDC_MULTI_ADD,       IDC_MULTI_ADD_ALL,
    IDC_MULTI_REMOVE,     IDC_MULTI_REMOVE_ALL, IDC_MULTI_SHOW_ALL,  IDC_MULTI_SHOW_CONF,
    IDC_MULTI_FILES_ONLY, IDC_MULTI_PRESERVE,   IDC_MULTI_CONFIGURE, IDCANCEL,
};

// Measures the same stock font that OnDrawItem draws with, so the rows are exactly as high as
// their text.
int FixedFontHeight(HWND dialog) {
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  TEXTMETRICA metrics = {};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  return metrics.tmHeight;
}

// Gives an empty string for an index the list does not have.
std::string ListText(HWND list, int index) {
  const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, index, 0);
  if (length == LB_ERR) return std::string();
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  // The list may report a length greater than the text really has, so the string is cut at the
  // zero byte.
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::string CurrentDirectory() {
  // Asked with no buffer, the call returns the size including the closing zero; with a large
  // enough buffer it returns the length without it. For "C:\CFG" that is 7, then 6.
  const DWORD needed = GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) return std::string();
  std::string directory(needed, '\0');
  const DWORD length = GetCurrentDirectoryA(needed, directory.data());
  // A length not below needed means that the directory changed to a longer one between the calls;
  // the result is then empty instead of garbled.
  directory.resize(length < needed ? length : 0);
  return directory;
}

// Decides what the file list shows while "all files" is not chosen; the extension list itself
// belongs to the config file code.
bool IsConfigurableName(const char* name) {
  for (std::size_t i = 0; i < ConfigFileExtensionCount; ++i)
    if (HasExtension(name, ConfigFileExtensions[i])) return true;
  return false;
}

// "[-C-]": a drive entry of the file list; *letter receives its letter.
bool IsDriveEntry(const std::string& entry, char* letter) {
  if (entry.size() != 5 || entry[0] != '[' || entry[1] != '-' || entry[3] != '-' || entry[4] != ']')
    return false;
  *letter = entry[2];
  return true;
}

class ConfigureMultipleDialog : public Dialog {
 public:
  // initialFiles: the dropped files to select, each ending with a zero
  // byte and the list with another, or nullptr.
  explicit ConfigureMultipleDialog(const char* initialFiles) : InitialFiles(initialFiles) {}

 private:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnInitDialog() override;
  bool OnCommand(int control, int notification) override;
  void OnMeasureItem(MEASUREITEMSTRUCT* item);
  void OnDrawItem(const DRAWITEMSTRUCT* item);
  void OnDropFiles(HDROP drop);

  HWND Files() const { return GetDlgItem(Window, IDC_MULTI_FILES); }
  HWND Selected() const { return GetDlgItem(Window, IDC_MULTI_SELECTED); }
  void FillFileList();
  void ShowDirectory();
  void AddUnique(const char* path);
  bool AddSelectedFile(const std::string& entry);
  void AddFromFileList();
  void AddAll();
  void RemoveSelected();
  void EnterEntry();
  void Configure();
  void EnableControls(bool enable);

  // Not copied, so the caller's list must stay valid until OnInitDialog has read it.
  const char* InitialFiles;
  // 0 until OnInitDialog measures the font; OnMeasureItem tests for that.
  int ItemHeight = 0;
};

INT_PTR ConfigureMultipleDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MEASUREITEM:
      // The fixed-height lists ask for their item height before WM_INITDIALOG.
      OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_DRAWITEM:
      OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return TRUE;
    default:
      return Dialog::OnMessage(message, wParam, lParam);
  }
}

INT_PTR ConfigureMultipleDialog::OnInitDialog() {
  ItemHeight = FixedFontHeight(Window);
  for (HWND list : {Files(), Selected()}) {
    SendMessageA(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(ItemHeight, 0));
    SendMessageA(list, LB_SETHORIZONTALEXTENT, ListExtent, 0);
  }
  CheckDlgButton(Window, IDC_MULTI_PRESERVE, BST_UNCHECKED);
  // The filter button must be set before FillFileList, which reads it to decide what to list.
  CheckRadioButton(Window, IDC_MULTI_SHOW_ALL, IDC_MULTI_SHOW_CONF, IDC_MULTI_SHOW_CONF);
  FillFileList();
  ShowDirectory();
  if (InitialFiles != nullptr) {
    // Steps over each name and its zero byte; the extra zero at the end looks like an empty name
    // and stops the loop, so an empty list adds nothing.
    for (const char* name = InitialFiles; *name != '\0'; name += std::strlen(name) + 1)
      AddUnique(name);
  }
  DragAcceptFiles(Window, TRUE);
  return TRUE;
}

// Before OnInitDialog has run there is no stored height, so the font is measured on the spot.
void ConfigureMultipleDialog::OnMeasureItem(MEASUREITEMSTRUCT* item) {
  item->itemHeight = static_cast<UINT>(ItemHeight > 0 ? ItemHeight : FixedFontHeight(Window));
}

void ConfigureMultipleDialog::OnDrawItem(const DRAWITEMSTRUCT* item) {
  // A change of focus alone draws nothing.
  if ((item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0) return;
  // An empty list box with the focus asks for drawing with this item number, and there is no text
  // to fetch.
  if (item->itemID == static_cast<UINT>(-1)) return;
  int text = COLOR_WINDOWTEXT;
  int back = COLOR_WINDOW;
  // Disabled is tested first, so a selected row also turns grey while Configure has the lists
  // disabled.
  if (item->itemState & ODS_DISABLED) {
    text = COLOR_GRAYTEXT;
  } else if (item->itemState & ODS_SELECTED) {
    text = COLOR_HIGHLIGHTTEXT;
    back = COLOR_HIGHLIGHT;
  }
  const std::string label = ListText(item->hwndItem, static_cast<int>(item->itemID));
  HDC dc = item->hDC;
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  const COLORREF oldText = SetTextColor(dc, GetSysColor(text));
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(back));
  // ETO_OPAQUE fills the whole row with the background colour in the same call, so the row needs
  // no separate erasing and old text does not show through.
  ExtTextOutA(dc, item->rcItem.left + TextIndent, item->rcItem.top, ETO_CLIPPED | ETO_OPAQUE,
              &item->rcItem, label.c_str(), static_cast<UINT>(label.size()), nullptr);
  SetBkColor(dc, oldBack);
  SetTextColor(dc, oldText);
  SelectObject(dc, oldFont);
}

bool ConfigureMultipleDialog::OnCommand(int control, int notification) {
  switch (control) {
    case IDC_MULTI_ADD:
      if (notification == BN_CLICKED) AddFromFileList();
      break;
    case IDC_MULTI_FILES:
      if (notification == LBN_DBLCLK) EnterEntry();
      break;
    case IDC_MULTI_ADD_ALL:
      if (notification == BN_CLICKED) AddAll();
      break;
    case IDC_MULTI_REMOVE:
      if (notification == BN_CLICKED) RemoveSelected();
      break;
    case IDC_MULTI_SELECTED:
      if (notification == LBN_DBLCLK) RemoveSelected();
      break;
    case IDC_MULTI_REMOVE_ALL:
      if (notification == BN_CLICKED) SendMessageA(Selected(), LB_RESETCONTENT, 0, 0);
      break;
    case IDC_MULTI_SHOW_ALL:
    case IDC_MULTI_SHOW_CONF:
      if (notification == BN_CLICKED) {
        // Both buttons lead here, and FillFileList reads their new state itself.
        FillFileList();
        ShowDirectory();
      }
      break;
    case IDC_MULTI_CONFIGURE:
      if (notification == BN_CLICKED) Configure();
      break;
    case IDCANCEL:
      EndDialog(Window, IDCANCEL);
      break;
  }
  // Returned for every control, including those with no case above.
  return true;
}

void ConfigureMultipleDialog::OnDropFiles(HDROP drop) {
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // The call without a buffer returns the length without the closing zero, hence the added 1;
    // the size passed next includes it.
    std::string name(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
    DragQueryFileA(drop, i, name.data(), static_cast<UINT>(name.size()));
    AddUnique(name.c_str());
  }
  // Frees the memory the system set aside for the drop, so drop must not be used after this.
  DragFinish(drop);
}

// Rebuilds the list from the current directory: folders in brackets, then files that pass the
// filter, with the drives put at the end. EnterEntry relies on the brackets to tell the kinds
// apart.
void ConfigureMultipleDialog::FillFileList() {
  HWND list = Files();
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  const bool all = IsDlgButtonChecked(Window, IDC_MULTI_SHOW_ALL) == BST_CHECKED;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(".\\*.*", &found);
  // A folder that cannot be listed shows nothing, not even the drives.
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const char* name = found.cFileName;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // The folder itself is left out, but ".." stays and shows as "[..]", which is the way up.
      if (std::strcmp(name, ".") == 0) continue;
      const std::string entry = std::string("[") + name + "]";
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    } else if (all || IsConfigurableName(name)) {
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  // The drives follow in drive order, outside the sorting.
  const DWORD drives = GetLogicalDrives();
  for (int letter = 0; letter < 26; ++letter) {
    // Bit 0 stands for A, bit 1 for B and so on: a mask of 0x0C lists [-C-] and [-D-].
    if ((drives & (1u << letter)) == 0) continue;
    const char entry[] = {'[', '-', static_cast<char>('A' + letter), '-', ']', '\0'};
    SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry));
  }
}

void ConfigureMultipleDialog::ShowDirectory() {
  SetDlgItemTextA(Window, IDC_MULTI_DIRECTORY, CurrentDirectory().c_str());
}

// A path already in the list keeps its first spelling, and the new one is dropped without a
// message.
void ConfigureMultipleDialog::AddUnique(const char* path) {
  HWND list = Selected();
  // The exact-match search ignores case.
  if (SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                   reinterpret_cast<LPARAM>(path)) != LB_ERR)
    return;
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path));
}

// False when entry names no existing file in the current directory.
bool ConfigureMultipleDialog::AddSelectedFile(const std::string& entry) {
  // The entry is looked up relative to the current directory, so this works just while the file
  // list shows that directory. A folder entry such as "[SUB]" fails here because of its brackets,
  // unless a file really bears that name.
  const DWORD attributes = GetFileAttributesA(entry.c_str());
  if (entry.empty() || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  std::string path = CurrentDirectory();
  // A drive's root already ends in a backslash, as in "C:\", while "C:\CFG" does not.
  if (path.empty() || path.back() != '\\') path += '\\';
  path += entry;
  AddUnique(path.c_str());
  return true;
}

void ConfigureMultipleDialog::AddFromFileList() {
  const LRESULT index = SendMessageA(Files(), LB_GETCURSEL, 0, 0);
  if (index == LB_ERR) return;
  AddSelectedFile(ListText(Files(), static_cast<int>(index)));
}

// Offers the whole file list to AddSelectedFile and ignores its answer, which is how folders and
// drives are passed over. A list error gives a count of -1, and the loop then does not run.
void ConfigureMultipleDialog::AddAll() {
  const LRESULT count = SendMessageA(Files(), LB_GETCOUNT, 0, 0);
  for (LRESULT i = count - 1; i >= 0; --i) AddSelectedFile(ListText(Files(), static_cast<int>(i)));
}

void ConfigureMultipleDialog::RemoveSelected() {
  const LRESULT index = SendMessageA(Selected(), LB_GETCURSEL, 0, 0);
  if (index != LB_ERR) SendMessageA(Selected(), LB_DELETESTRING, index, 0);
}

// Double click in the file list: a file is added; a drive or a directory is
// entered (a place that cannot be entered leaves the directory as it was).
void ConfigureMultipleDialog::EnterEntry() {
  const LRESULT index = SendMessageA(Files(), LB_GETCURSEL, 0, 0);
  if (index == LB_ERR) return;
  const std::string entry = ListText(Files(), static_cast<int>(index));
  // Tried first, so whatever exists as a file is added and is not taken for a folder, even if its
  // name has brackets.
  if (AddSelectedFile(entry)) return;
  char letter = 0;
  if (IsDriveEntry(entry, &letter)) {
    // "X:" is that drive's own current directory.
    const char drive[] = {letter, ':', '\0'};
    SetCurrentDirectoryA(drive);
  } else if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']') {
    // Takes off the brackets: "[SUB]" has 5 characters, and the 3 from position 1 give "SUB".
    SetCurrentDirectoryA(entry.substr(1, entry.size() - 2).c_str());
  } else {
    // A plain name that is no longer a file, for instance one deleted since the list was filled,
    // leaves both the directory and the list alone.
    return;
  }
  FillFileList();
  ShowDirectory();
}

// Greys or restores the controls in BusyControls. Cancel is among them, so the box cannot be
// closed by its button during the run.
void ConfigureMultipleDialog::EnableControls(bool enable) {
  for (int control : BusyControls) EnableWindow(GetDlgItem(Window, control), enable);
}

void ConfigureMultipleDialog::Configure() {
  HWND list = Selected();
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  // The box stays open here, so the user can still pick files.
  if (count <= 0) {
    ShowMessage(Window, MB_OK | MB_ICONWARNING, MsgNoFiles);
    return;
  }
  // Message boxes shown during the loop let the dialog receive input, so the controls are greyed
  // to keep a second run from starting inside the first.
  EnableControls(false);
  std::string summary = SummaryHeading;
  const bool preserve = IsDlgButtonChecked(Window, IDC_MULTI_PRESERVE) == BST_CHECKED;
  // The names as they stand now: a drop while the boxes of the loop are up
  // must not shift the list under it.
  std::vector<std::string> paths;
  for (LRESULT i = 0; i < count; ++i) paths.push_back(ListText(list, static_cast<int>(i)));
  MessageBoxReporter reporter;
  for (const std::string& path : paths) {
    // A failure does not stop the run: the file gets an "Error" line in the summary, and the next
    // one is tried.
    const bool saved = SaveConfigFile(Config(), path.c_str(), nullptr, preserve, reporter);
    summary += saved ? "OK" : "Error";
    summary += '\t';
    summary += path;
    summary += '\n';
  }
  // The program's box formats into 1024 characters; a longer summary is
  // shown whole in a plain box with the same title and owner.
  if (summary.size() < TempBufferMinimum) {
    // The summary is passed as an argument and not as the format, because a percent sign in a path
    // would otherwise be read as a format code.
    ShowMessage(Window, MB_OK | MB_ICONINFORMATION, "%s", summary.c_str());
  } else {
    MessageBoxA(MainWindow != nullptr ? MainWindow : Window, summary.c_str(), GetProgramName(),
                MB_OK | MB_ICONINFORMATION);
  }
  EnableControls(true);
  // The box closes after the summary even if some files failed.
  EndDialog(Window, IDOK);
}

}  // namespace

// Returns after the box has closed, so a caller may free initialFiles then.
void ShowConfigureMultiple(HWND owner, const char* initialFiles) {
  ConfigureMultipleDialog dialog(initialFiles);
  dialog.RunModal(owner, IDD_CONFIGURE_MULTIPLE);
}

}  // namespace qvd
