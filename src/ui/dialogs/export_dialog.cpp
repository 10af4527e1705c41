/*
 * Takes an export from the choice of a kind to the written bytes. A modal list yields an
 * ExportKind, the system's save dialog asks for the path, and ExportOrPreview composes the text
 * and hands it to WriteOutputFile. The save dialog carries a child template whose hook gets the
 * kind through lCustData and keeps it in SaveAsKind for its later messages. WinCeModeNumber feeds
 * both the composed text and the proposed names, so it is read afresh at each use.
 */
#include "ui/dialogs/export_dialog.h"

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <string>

#include "resource_ids.h"
#include "ui/framework/dialog.h"
#include "ui/framework/field_readers.h"
#include "ui/framework/output_file.h"
#include "ui/framework/program.h"

namespace qvd {

unsigned WinCeModeNumber = 0;

namespace {

constexpr char ExportAsTitle[] = "Export As";
constexpr char ExportButtonText[] = "&Export";
constexpr char AllFilesFilter[] = "All Files (*.*)";
constexpr char AllFilesPattern[] = "*.*";
constexpr int FileNameCapacity = 260;

// The kind the open Export As dialog is for.
ExportKind SaveAsKind = ExportKind::AppConfigHeader;

// An unknown kind falls back to the first format, so callers can use the reference without a test.
const ExportFormat& FormatOf(ExportKind kind) {
  const ExportFormat* format = FindExportFormat(kind);
  return format != nullptr ? *format : ExportFormats[0];
}

// --- WinCE options (IDD_WINCE_OPTIONS) ---------------------------------------
class WinCeOptionsDialog : public Dialog {
 private:
  INT_PTR OnInitDialog() override {
    // The 16-bit messages: every common-controls version this program runs
    // with knows them, and the range fits.
    SendDlgItemMessageA(Window, IDC_WINCE_MODE_SPIN, UDM_SETRANGE, 0, MAKELPARAM(WinCeModeMax, 0));
    // The range is set first, as the control holds a position to the range it has at that moment.
    SendDlgItemMessageA(Window, IDC_WINCE_MODE_SPIN, UDM_SETPOS, 0, MAKELPARAM(WinCeModeNumber, 0));
    return TRUE;
  }

  bool OnCommand(int control, int /*notification*/) override {
    if (control == IDOK) {
      // A text the reader refuses, or a number past the range, changes nothing.
      std::uint32_t mode = 0;
      if (ReadDecimalField(Window, IDC_WINCE_MODE, &mode, nullptr) && mode <= WinCeModeMax)
        WinCeModeNumber = mode;
      // Even when the text is refused the dialog closes with IDOK, so its result does not tell
      // whether the number changed.
      EndDialog(Window, IDOK);
    } else if (control == IDCANCEL) {
      EndDialog(Window, IDCANCEL);
    }
    return true;
  }
};

// --- The child of the Export As dialog (IDD_EXPORT_SAVEAS_CHILD) -------------
// The system dialog's file name field: the edit IDC_SAVEAS_FILE_NAME where
// the dialog has one, else the combo box that later dialogs hold the name in.
void SetFileNameField(HWND saveAs, const char* name) {
  HWND field = GetDlgItem(saveAs, IDC_SAVEAS_FILE_NAME);
  if (field == nullptr) field = GetDlgItem(saveAs, cmb13);
  SetWindowTextA(field, name);
}

// The system calls Procedure with the child made from the template, not with the save dialog; that
// one is GetParent(child), and its OK button and name field are reached through it.
class SaveAsHook {
 public:
  static UINT_PTR CALLBACK Procedure(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_INITDIALOG:
        OnInit(child, reinterpret_cast<const OPENFILENAMEA*>(lParam));
        return TRUE;
      case WM_NOTIFY:
        OnNotify(child, reinterpret_cast<const NMHDR*>(lParam));
        return 0;
      case WM_COMMAND:
        OnCommand(child, LOWORD(wParam), HIWORD(wParam));
        return 0;
    }
    return 0;
  }

 private:
  static void OnInit(HWND child, const OPENFILENAMEA* request) {
    SaveAsKind = static_cast<ExportKind>(request->lCustData);
    EnableWindow(GetDlgItem(child, IDC_EXPORT_OPTIONS), SaveAsKind == ExportKind::WinCeHeader);
  }

  static void OnNotify(HWND child, const NMHDR* header) {
    // IDOK belongs to the parent, and CDN_INITDONE comes once the system has finished arranging
    // that dialog, so its own set-up does not undo the label.
    if (header->code == CDN_INITDONE) SetDlgItemTextA(GetParent(child), IDOK, ExportButtonText);
  }

  static void OnCommand(HWND child, int control, int notification) {
    if (notification != BN_CLICKED) return;
    if (control == IDC_EXPORT_OPTIONS && SaveAsKind == ExportKind::WinCeHeader) {
      HWND saveAs = GetParent(child);
      WinCeOptionsDialog options;
      options.RunModal(saveAs, IDD_WINCE_OPTIONS);
      // OK or Cancel: the name follows the number as it now is.
      const std::string name = ExportFileName(ExportKind::WinCeHeader, WinCeModeNumber);
      SetFileNameField(saveAs, name.c_str());
    } else if (control == IDC_EXPORT_PREVIEW) {
      ExportOrPreview(SaveAsKind, nullptr);
    }
  }
};

// Asks for the file of kind and writes it there; a cancel writes nothing.
void ExportAs(HWND owner, ExportKind kind) {
  const ExportFormat& format = FormatOf(kind);
  // "Description\0pattern\0All Files (*.*)\0*.*\0\0"
  std::string filters;
  // append copies a part without its zero byte, so push_back adds one; the terminator of c_str()
  // is the second zero that ends the list. An empty part would end it early.
  for (const char* part :
       {format.FilterName, format.FilterPattern, AllFilesFilter, AllFilesPattern})
    filters.append(part).push_back('\0');
  char path[FileNameCapacity] = "";
  // The buffer holds the proposed name going in and the chosen path coming out; a name over 259
  // characters is cut.
  lstrcpynA(path, ExportFileName(kind, WinCeModeNumber).c_str(), FileNameCapacity);

  OPENFILENAMEA request = {};
  request.lStructSize = sizeof request;
  request.hwndOwner = owner;
  request.hInstance = AppInstance;
  request.lpstrFilter = filters.c_str();
  request.nFilterIndex = 1;
  request.lpstrFile = path;
  request.nMaxFile = FileNameCapacity;
  request.lpstrTitle = ExportAsTitle;
  request.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_OVERWRITEPROMPT |
                  OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  request.lpstrDefExt = format.Extension;
  request.lCustData = static_cast<LPARAM>(kind);
  request.lpfnHook = SaveAsHook::Procedure;
  request.lpTemplateName = MAKEINTRESOURCEA(IDD_EXPORT_SAVEAS_CHILD);
  if (!GetSaveFileNameA(&request)) return;
  // Options may have changed the mode number while the dialog was open; the text is composed now,
  // with the present one.
  ExportOrPreview(kind, path);
}

// --- Export (IDD_EXPORT) -----------------------------------------------------
class ExportListDialog : public Dialog {
 public:
  // The kind chosen when the dialog ended with IDOK.
  ExportKind Chosen = ExportKind::AppConfigHeader;

 private:
  INT_PTR OnInitDialog() override {
    HWND list = GetDlgItem(Window, IDC_EXPORT_LIST);
    // OnCommand casts the list index to ExportKind, so the rows of ExportFormats must stand in the
    // order of the kinds' values and the list box must not sort them.
    for (const ExportFormat& format : ExportFormats) {
      const std::string text = ExportListText(format.Kind, WinCeModeNumber);
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    return TRUE;
  }

  bool OnCommand(int control, int notification) override {
    if (control == IDOK || (control == IDC_EXPORT_LIST && notification == LBN_DBLCLK)) {
      const LRESULT index = SendDlgItemMessageA(Window, IDC_EXPORT_LIST, LB_GETCURSEL, 0, 0);
      // LB_GETCURSEL gives LB_ERR, -1, when nothing is selected; the dialog then stays open.
      if (index < 0 || index >= ExportKindCount) return true;
      Chosen = static_cast<ExportKind>(index);
      EndDialog(Window, IDOK);
    } else if (control == IDCANCEL) {
      EndDialog(Window, IDCANCEL);
    }
    return true;
  }
};

}  // namespace

bool ExportOrPreview(ExportKind kind, const char* path) {
  std::string bytes;
  if (!ComposeExport(Config(), kind, WinCeModeNumber, static_cast<unsigned>(GetBuildNumber()),
                     &bytes))
    return false;
  const std::string temporaryName = ExportFileName(kind, WinCeModeNumber);
  return WriteOutputFile(path, temporaryName.c_str(), bytes.data(), bytes.size(),
                         FormatOf(kind).ViewAsText);
}

void ShowExportDialog(HWND owner) {
  ExportListDialog dialog;
  // The list is closed by now; the main window owns the next dialog, and owner stands in when
  // there is none.
  if (dialog.RunModal(owner, IDD_EXPORT) == IDOK)
    ExportAs(MainWindow != nullptr ? MainWindow : owner, dialog.Chosen);
}

}  // namespace qvd
