// The Modify Register dialog: one register byte entered by hand, in decimal
// or hexadecimal.
#include <cstdio>

#include "model/register_table.h"
#include "resource_ids.h"
#include "ui/framework/dialog.h"
#include "ui/framework/field_readers.h"
#include "ui/framework/message_box.h"
#include "ui/framework/program.h"
#include "ui/pages/register_rows.h"

namespace qvd {

namespace {

constexpr int DecimalDigits = 10;  // 4294967295
constexpr int HexDigits = 8;       // FFFFFFFF

void LimitField(HWND dialog, bool hex) {
  SendDlgItemMessageA(dialog, IDC_MODREG_VALUE, EM_LIMITTEXT, hex ? HexDigits : DecimalDigits, 0);
}

// Hex is padded to eight digits, so 26 shows as 0000001A, while decimal is not padded. The buffer
// has room for the longest decimal text, ten digits, and its terminator.
void ShowValue(HWND dialog, std::uint32_t value, bool hex) {
  char text[16];
  std::snprintf(text, sizeof text, hex ? "%08X" : "%u", static_cast<unsigned>(value));
  SetDlgItemTextA(dialog, IDC_MODREG_VALUE, text);
}

bool ReadValue(HWND dialog, bool hex, std::uint32_t* value) {
  return hex ? ReadHexField(dialog, IDC_MODREG_VALUE, value)
             : ReadDecimalField(dialog, IDC_MODREG_VALUE, value, nullptr);
}

// Edits one register for RunRegisterEditor. The number base lives in State.EditorHex, not in the
// dialog, so the next opening starts in the base used last, even after a cancel.
class RegisterEditor : public Dialog {
 public:
  RegisterEditor(RegistersPageState& state, int row, int number)
      : State(state), Row(row), Number(number) {}

 private:
  INT_PTR OnInitDialog() override;
  bool OnCommand(int control, int notification) override;
  void OnSwitchBase(bool hex);
  void OnOk();

  RegistersPageState& State;
  const int Row;
  const int Number;
  // The register's value when the dialog opened. OnOk hands it to EnterRegisterValue beside the
  // entered one.
  std::uint32_t OpeningValue = 0;
};

INT_PTR RegisterEditor::OnInitDialog() {
  char title[32];
  std::snprintf(title, sizeof title, "Modify register %04Xh", static_cast<unsigned>(Number));
  SetWindowTextA(Window, title);
  OpeningValue = Config().GetRegister(Number, Row);
  LimitField(Window, State.EditorHex);
  ShowValue(Window, OpeningValue, State.EditorHex);
  CheckRadioButton(Window, IDC_MODREG_DECIMAL, IDC_MODREG_HEX,
                   State.EditorHex ? IDC_MODREG_HEX : IDC_MODREG_DECIMAL);
  SetDlgItemTextA(Window, IDC_MODREG_NAME, GetRegisterName(Number));
  return TRUE;
}

// The text is read in the old base before EditorHex changes: decimal 26 becomes 0000001A. Text
// that cannot be read stays as typed, yet the base still switches, so OnOk will read it in the new
// one.
void RegisterEditor::OnSwitchBase(bool hex) {
  if (hex == State.EditorHex) return;  // the base in force was clicked again
  std::uint32_t value = 0;
  if (ReadValue(Window, State.EditorHex, &value)) ShowValue(Window, value, hex);
  State.EditorHex = hex;
  LimitField(Window, hex);
}

// An unreadable value keeps the dialog open. Otherwise the result of EnterRegisterValue picks the
// return code, and RegistersPage::OpenEditor redraws the row and the note only on IDOK.
void RegisterEditor::OnOk() {
  std::uint32_t value = 0;
  if (!ReadValue(Window, State.EditorHex, &value)) {
    ShowMessage(Window, MB_OK | MB_ICONWARNING, "ERROR:Invalid value entered!");
    // With TRUE as last parameter, the message takes a window handle and lets the dialog manager
    // move the focus, which keeps the default button right.
    SendMessageA(Window, WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(GetDlgItem(Window, IDC_MODREG_VALUE)), TRUE);
    return;
  }
  // Cancel: the row already stands as the user left it.
  EndDialog(Window, EnterRegisterValue(Config(), State, Row, Number, value, OpeningValue)
                        ? IDOK
                        : IDCANCEL);
}

// Enter and Esc arrive here too, as IDOK and IDCANCEL.
bool RegisterEditor::OnCommand(int control, int code) {
  switch (control) {
    case IDC_MODREG_DECIMAL:
    case IDC_MODREG_HEX:
      if (code == BN_CLICKED) OnSwitchBase(control == IDC_MODREG_HEX);
      return true;
    case IDOK:
      OnOk();
      return true;
    case IDCANCEL:
      EndDialog(Window, IDCANCEL);
      return true;
    default:
      return false;
  }
}

}  // namespace

// A row outside the table, or one without a register number, gives IDCANCEL before any window
// opens.
INT_PTR RunRegisterEditor(HWND owner, RegistersPageState& state, int row) {
  int number = 0;
  if (row < 0 || row >= RegisterRowCount || !Config().GetRegisterNumber(row, &number)) {
    return IDCANCEL;
  }
  RegisterEditor editor(state, row, number);
  return editor.RunModal(owner, IDD_MODIFY_REGISTER);
}

}  // namespace qvd
