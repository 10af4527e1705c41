// The General page: where the register block and the display buffer lie in
// the target's physical address space, by platform or typed by the user.
#include <cstdio>

#include "model/config_context.h"
#include "model/setting_ids.h"
#include "resource_ids.h"
#include "ui/framework/colours.h"
#include "ui/framework/diagnostics.h"
#include "ui/framework/dialog.h"
#include "ui/framework/field_readers.h"
#include "ui/framework/program.h"
#include "ui/framework/temp_buffer.h"
#include "ui/pages/general_platforms.h"
#include "ui/pages/pages.h"

namespace qvd {

namespace {

constexpr int TemplateTextMax = 512;

// The platform rows in table order, the user-defined one last.
const PlatformRow* PlatformAt(const GeneralPageState& state, int index) {
  return index < FixedPlatformCount ? &FixedPlatforms[index] : &state.UserDefined;
}

// The row of a platform button (the user-defined row for 1203), or nullptr.
const PlatformRow* FindPlatform(const GeneralPageState& state, int button) {
  for (int i = 0; i <= FixedPlatformCount; ++i) {
    if (PlatformAt(state, i)->Button == button) return PlatformAt(state, i);
  }
  return nullptr;
}

// Puts the controller number in place of the "%s" of a control's text.
void ShowWithControllerNumber(HWND page, int control) {
  char text[TemplateTextMax + 1] = "";
  GetDlgItemTextA(page, control, text, sizeof text);
  SetDlgItemTextA(page, control, qvd::FillControllerNumber(text));
}

class GeneralPage : public Dialog {
 public:
  explicit GeneralPage(GeneralPageState& state) : State(state) {}

 private:
  INT_PTR OnInitDialog() override;
  bool OnCommand(int control, int code) override;
  INT_PTR OnColourStatic(HDC dc, HWND control) override;
  void EnableAddressFields();
  void ShowAddresses(std::uint32_t registerAddress, std::uint32_t bufferAddress);
  void OnPlatformClicked(int button);
  void OnBufferFieldLeft();

  GeneralPageState& State;
  // This visit's selected platform button (0 for none) and its two fields.
  int SelectedPlatform = 0;
  HWND RegisterField = nullptr;
  HWND BufferField = nullptr;
};

void GeneralPage::EnableAddressFields() {
  const BOOL userDefined = SelectedPlatform == IDC_PLATFORM_USER_DEFINED;
  EnableWindow(RegisterField, userDefined);
  EnableWindow(BufferField, userDefined);
}

void GeneralPage::ShowAddresses(std::uint32_t registerAddress, std::uint32_t bufferAddress) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(registerAddress));
  SetWindowTextA(RegisterField, text);
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(bufferAddress));
  SetWindowTextA(BufferField, text);
}

INT_PTR GeneralPage::OnInitDialog() {
  RegisterField = GetDlgItem(Window, IDC_REGISTER_ADDRESS);
  BufferField = GetDlgItem(Window, IDC_DISPLAY_BUFFER_ADDRESS);
  ShowWithControllerNumber(Window, IDC_PLATFORM_ORVEL_R10A);
  ShowWithControllerNumber(Window, IDC_GENERAL_NOTE);
  ShowWithControllerNumber(Window, IDC_PLATFORM_ORVEL_R10B_2);

  ConfigContext& config = Config();
  const std::uint32_t registerAddress = config.GetSetting(setting::RegisterAddress);
  const std::uint32_t bufferAddress = config.GetSetting(setting::DisplayBufferAddress);
  SelectedPlatform = 0;
  for (int i = 0; i <= FixedPlatformCount; ++i) {
    const PlatformRow* row = PlatformAt(State, i);
    const bool matches = row->Register == registerAddress && row->DisplayBuffer == bufferAddress;
    CheckDlgButton(Window, row->Button, matches ? BST_CHECKED : BST_UNCHECKED);
    if (matches) SelectedPlatform = row->Button;
  }
  SendMessageA(RegisterField, EM_LIMITTEXT, AddressDigits, 0);
  SendMessageA(BufferField, EM_LIMITTEXT,
               FindField(GeneralPageDesc, IDC_DISPLAY_BUFFER_ADDRESS)->MaxLength, 0);
  EnableAddressFields();
  ShowAddresses(registerAddress, bufferAddress);
  return TRUE;  // the dialog manager sets the focus
}

void GeneralPage::OnPlatformClicked(int button) {
  if (button == SelectedPlatform) return;
  const PlatformRow* row = FindPlatform(State, button);
  if (row == nullptr) return;
  SelectedPlatform = button;
  EnableAddressFields();
  ShowAddresses(row->Register, row->DisplayBuffer);
  ConfigContext& config = Config();
  config.SetSetting(setting::DisplayBufferAddress, row->DisplayBuffer);
  config.SetSetting(setting::RegisterAddress, row->Register);
  WriteDiagnostics(button, DIAG_UPDATE, nullptr);
}

void GeneralPage::OnBufferFieldLeft() {
  std::uint32_t value = 0;
  if (!ReadHexField(Window, IDC_DISPLAY_BUFFER_ADDRESS, &value)) {
    ReportInputError(Window, IDC_DISPLAY_BUFFER_ADDRESS, false);
    return;
  }
  PlatformRow& userDefined = State.UserDefined;
  userDefined.DisplayBuffer = value;
  userDefined.Register = value + UserRegisterOffset;
  ShowAddresses(userDefined.Register, userDefined.DisplayBuffer);
  ConfigContext& config = Config();
  const bool changed = config.SetSetting(setting::DisplayBufferAddress, userDefined.DisplayBuffer);
  config.SetSetting(setting::RegisterAddress, userDefined.Register);
  AcceptInput(Window, IDC_DISPLAY_BUFFER_ADDRESS);
  if (changed) WriteDiagnostics(IDC_DISPLAY_BUFFER_ADDRESS, DIAG_UPDATE, nullptr);
}

bool GeneralPage::OnCommand(int control, int code) {
  if (control >= IDC_PLATFORM_ORVEL_R10A && control <= IDC_PLATFORM_SH3_LCEVB) {
    if (code == BN_CLICKED) OnPlatformClicked(control);
    return true;
  }
  if (control == IDC_DISPLAY_BUFFER_ADDRESS) {
    if (code == EN_KILLFOCUS) OnBufferFieldLeft();
    return true;
  }
  return false;
}

INT_PTR GeneralPage::OnColourStatic(HDC dc, HWND control) {
  const int id = GetDlgCtrlID(control);
  if (id != IDC_GENERAL_NOTE && id != IDC_REGISTER_ADDRESS) return FALSE;
  return ColouredStaticText(dc, NoteTextColour);
}

}  // namespace

std::unique_ptr<Dialog> MakeGeneralPage(GeneralPageState& state) {
  return std::make_unique<GeneralPage>(state);
}

}  // namespace qvd
