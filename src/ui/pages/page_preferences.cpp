// The Preferences page: the initial colour depth and the PivotScan rotation.
#include "model/config_context.h"
#include "model/setting_ids.h"
#include "pagedesc/preferences_desc.h"
#include "resource_ids.h"
#include "ui/framework/diagnostics.h"
#include "ui/framework/dialog.h"
#include "ui/framework/program.h"
#include "ui/pages/pages.h"

namespace qvd {

namespace {

UINT CheckState(bool checked) { return checked ? BST_CHECKED : BST_UNCHECKED; }

class PreferencesPage : public Dialog {
 private:
  INT_PTR OnInitDialog() override;
  bool OnCommand(int control, int code) override;
};

INT_PTR PreferencesPage::OnInitDialog() {
  ConfigContext& config = Config();
  const std::uint32_t depth = config.GetSetting(setting::BitsPerPixel);
  for (const PageChoice& d : PreferencesChoices) {
    CheckDlgButton(Window, d.Control, CheckState(depth == d.Value));
  }
  const bool pivot = config.GetSetting(setting::PivotScanEnable) != 0;
  CheckDlgButton(Window, IDC_PIVOT_ENABLE, CheckState(pivot));
  CheckDlgButton(Window, IDC_PIVOT_ALTERNATIVE,
                 CheckState(config.GetSetting(setting::PivotScanSelect) != 0));
  EnableWindow(GetDlgItem(Window, IDC_PIVOT_ALTERNATIVE), pivot);
  return TRUE;  // the dialog manager sets the focus
}

INT_PTR OnClicked(HWND page, int control) {
  ConfigContext& config = Config();
  const bool checked = IsDlgButtonChecked(page, control) == BST_CHECKED;
  bool changed = false;
  if (control == IDC_PIVOT_ENABLE) {
    changed = config.SetSetting(setting::PivotScanEnable, checked ? 1 : 0);
    EnableWindow(GetDlgItem(page, IDC_PIVOT_ALTERNATIVE), checked);
  } else if (control == IDC_PIVOT_ALTERNATIVE) {
    changed = config.SetSetting(setting::PivotScanSelect, checked ? 1 : 0);
  } else {
    for (const PageChoice& d : PreferencesChoices) {
      if (d.Control == control) changed = config.SetSetting(d.Setting, d.Value);
    }
  }
  if (changed) {
    config.UpdateLineByteCount();
    WriteDiagnostics(control, DIAG_UPDATE, nullptr);
  }
  return TRUE;
}

bool PreferencesPage::OnCommand(int control, int code) {
  if (code == BN_CLICKED && control >= IDC_BPP_1 && control <= IDC_PIVOT_ALTERNATIVE) {
    return OnClicked(Window, control) != FALSE;
  }
  return false;
}

}  // namespace

std::unique_ptr<Dialog> MakePreferencesPage() { return std::make_unique<PreferencesPage>(); }

}  // namespace qvd
