// The Modify Register dialog: one register byte entered by hand, in decimal
// or hexadecimal.
#include <cstdio>

#include "pages/register_rows.h"
#include "resource_ids.h"
#include "model/register_table.h"
#include "ui/framework/field_readers.h"
#include "ui/framework/message_box.h"
#include "ui/framework/program.h"

namespace qvd {

// Lets the user change one register in a modal dialog and records the outcome in RegisterRows.
// RunRegisterEditor checks the row and passes an EditorState to the dialog, which reads the
// register on opening; OK then compares the entry with that opening value and with the row's
// baseline before writing. The number base is shared by all uses of the dialog and survives
// Cancel.
RegisterRow RegisterRows[RegisterRowCount];
bool RegisterEditorHex = true;

void ResetRegisterRows() {
  for (RegisterRow& row : RegisterRows) row = RegisterRow{};
  RegisterEditorHex = true;
}

namespace {

constexpr int DecimalDigits = 10;  // 4294967295
constexpr int HexDigits = 8;       // FFFFFFFF

struct EditorState {
  int Row;
  int Number;
  std::uint32_t OpeningValue;
};

// Must follow each change of RegisterEditorHex, as the limit depends on the base in force.
void LimitField(HWND dialog) {
  SendDlgItemMessageA(dialog, IDC_MODREG_VALUE, EM_LIMITTEXT,
                      RegisterEditorHex ? HexDigits : DecimalDigits, 0);
}

void ShowValue(HWND dialog, std::uint32_t value, bool hex) {
  char text[16];
  std::snprintf(text, sizeof text, hex ? "%08X" : "%u", static_cast<unsigned>(value));
  SetDlgItemTextA(dialog, IDC_MODREG_VALUE, text);
}

bool ReadValue(HWND dialog, bool hex, std::uint32_t* value) {
  return hex ? ReadHexField(dialog, IDC_MODREG_VALUE, value)
             : ReadDecimalField(dialog, IDC_MODREG_VALUE, value, nullptr);
}

// Valid only after OnInitDialog has stored the pointer. It refers to a local of RunRegisterEditor,
// which outlives the dialog because the call there is modal.
EditorState* State(HWND dialog) {
  return reinterpret_cast<EditorState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

INT_PTR OnInitDialog(HWND dialog, EditorState* state) {
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  char title[32];
  std::snprintf(title, sizeof title, "Modify register %04Xh", static_cast<unsigned>(state->Number));
  SetWindowTextA(dialog, title);
  state->OpeningValue = Config().GetRegister(state->Number, state->Row);
  LimitField(dialog);
  ShowValue(dialog, state->OpeningValue, RegisterEditorHex);
  CheckRadioButton(dialog, IDC_MODREG_DECIMAL, IDC_MODREG_HEX,
                   RegisterEditorHex ? IDC_MODREG_HEX : IDC_MODREG_DECIMAL);
  SetDlgItemTextA(dialog, IDC_MODREG_NAME, GetRegisterName(state->Number));
  return TRUE;
}

void OnSwitchBase(HWND dialog, bool hex) {
  if (hex == RegisterEditorHex) return;  // the base in force was clicked again
  std::uint32_t value = 0;
  // The text is read in the old base and rewritten in the new: decimal 12 becomes 0000000C. Text
  // that cannot be read stays as typed while the base still changes. FFFFFFFF can become the
  // ten-digit 4294967295 before the limit is raised, since EM_LIMITTEXT restricts typing only.
  if (ReadValue(dialog, RegisterEditorHex, &value)) ShowValue(dialog, value, hex);
  RegisterEditorHex = hex;
  LimitField(dialog);
}

void OnOk(HWND dialog, const EditorState& state) {
  std::uint32_t value = 0;
  if (!ReadValue(dialog, RegisterEditorHex, &value)) {
    ShowMessage(dialog, MB_OK | MB_ICONWARNING, "ERROR:Invalid value entered!");
    SendMessageA(dialog, WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_MODREG_VALUE)), TRUE);
    return;
  }
  RegisterRow& row = RegisterRows[state.Row];
  // With baseline 40h and opening value 55h, OK on 55h closes as Cancel, while entering 40h writes
  // it and sets the row back to None.
  if (value == state.OpeningValue && value != row.BaselineValue) {
    // The row already stands as the user left it.
    EndDialog(dialog, IDCANCEL);
    return;
  }
  Config().SetRegister(state.Number, value, state.Row);
  row.ManualValue = value;
  row.State = value != row.BaselineValue ? RegisterRowState::Modified : RegisterRowState::None;
  EndDialog(dialog, IDOK);
}

INT_PTR OnCommand(HWND dialog, int control, int code) {
  switch (control) {
    case IDC_MODREG_DECIMAL:
    case IDC_MODREG_HEX:
      if (code == BN_CLICKED) OnSwitchBase(dialog, control == IDC_MODREG_HEX);
      return TRUE;
    case IDOK:
      OnOk(dialog, *State(dialog));
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK RegisterEditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog, reinterpret_cast<EditorState*>(lParam));
    case WM_COMMAND:
      return OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR RunRegisterEditor(HWND owner, int row) {
  int number = 0;
  // The range test comes first and also protects the indexing of RegisterRows in OnOk.
  if (row < 0 || row >= RegisterRowCount || !Config().GetRegisterNumber(row, &number)) {
    return IDCANCEL;
  }
  EditorState state = {row, number, 0};
  return DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_MODIFY_REGISTER), owner,
                         RegisterEditorProc, reinterpret_cast<LPARAM>(&state));
}

}  // namespace qvd
