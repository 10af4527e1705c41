// The Panel Power page: the hardware power-save input and the two delays
// between the LCD control signals and the LCD bias power.
#include <cstdio>

#include "model/config_context.h"
#include "model/setting_entry.h"
#include "model/setting_ids.h"
#include "pagedesc/panel_power_desc.h"
#include "resource_ids.h"
#include "ui/framework/diagnostics.h"
#include "ui/framework/dialog.h"
#include "ui/framework/field_readers.h"
#include "ui/framework/program.h"
#include "ui/pages/pages.h"

namespace qvd {

namespace {

void ShowDelay(HWND page, int control, std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
  SetDlgItemTextA(page, control, text);
}

class PanelPowerPage : public Dialog {
 private:
  INT_PTR OnInitDialog() override;
  bool OnCommand(int control, int code) override;
};

INT_PTR PanelPowerPage::OnInitDialog() {
  ConfigContext& config = Config();
  CheckDlgButton(Window, IDC_HW_POWER_SAVE,
                 config.GetSetting(setting::HardwarePowerSave) == 1 ? BST_CHECKED : BST_UNCHECKED);
  for (const PageField& field : PanelPowerFields) {
    SendDlgItemMessageA(Window, field.Control, EM_LIMITTEXT, field.MaxLength, 0);
  }
  ShowDelay(Window, IDC_POWER_OFF_TIME, config.GetSetting(setting::LcdPowerOffDelay));
  ShowDelay(Window, IDC_POWER_ON_TIME, config.GetSetting(setting::LcdPowerOnDelay));
  return TRUE;  // the dialog manager sets the focus
}

// Whether the delay typed into the edit of field changed its setting.
bool TakeDelay(HWND page, const PageField& field) {
  const int control = field.Control;
  const SettingId delay = field.Setting;
  std::uint32_t value = 0;
  if (!ReadDecimalField(page, control, &value, nullptr) ||
      TakeSettingEntry(Config(), delay, value, "").What == EntryOutcome::Refused) {
    ReportInputError(page, control, false);
    return false;
  }
  const bool changed = Config().SetSetting(delay, value);
  AcceptInput(page, control);
  return changed;
}

bool PanelPowerPage::OnCommand(int control, int code) {
  bool changed = false;
  if (control == IDC_HW_POWER_SAVE && code == BN_CLICKED) {
    const bool checked = IsDlgButtonChecked(Window, control) == BST_CHECKED;
    changed = Config().SetSetting(setting::HardwarePowerSave, checked ? 1 : 0);
  } else if (const PageField* field = FindField(PanelPowerPageDesc, control);
             field != nullptr && code == EN_KILLFOCUS) {
    changed = TakeDelay(Window, *field);
  }
  if (changed) WriteDiagnostics(control, DIAG_UPDATE, nullptr);
  return false;  // every command goes on to the default processing
}

}  // namespace

std::unique_ptr<Dialog> MakePanelPowerPage() { return std::make_unique<PanelPowerPage>(); }

}  // namespace qvd
