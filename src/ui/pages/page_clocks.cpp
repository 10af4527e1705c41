// The Clocks page: CLKI and its halving, and the pixel and memory clocks
// that follow from them. Every figure comes from the model.
#include <cstdio>

#include "model/setting_entry.h"
#include "model/setting_ids.h"
#include "resource_ids.h"
#include "ui/framework/colours.h"
#include "ui/framework/diagnostics.h"
#include "ui/framework/dialog.h"
#include "ui/framework/field_readers.h"
#include "ui/framework/program.h"
#include "ui/pages/clocks_page.h"
#include "ui/pages/pages.h"

namespace qvd {

namespace {

// The frequency as the combo box shows it: "%u.%03u" MHz.
void FormatComboMegahertz(char* text, std::size_t size, std::uint32_t khz) {
  std::snprintf(text, size, "%u.%03u", static_cast<unsigned>(khz / 1000),
                static_cast<unsigned>(khz % 1000));
}

void SetRatioText(HWND page, int control, std::uint32_t clki, std::uint32_t clock) {
  char text[32];
  // A record read from a file may hold a CLKI of 0 kHz: no ratio to show.
  const std::uint32_t ratio = clock != 0 ? clki / clock : 0;
  std::snprintf(text, sizeof text, " %u:1", static_cast<unsigned>(ratio));
  SetDlgItemTextA(page, control, text);
}

class ClocksPage : public Dialog {
 private:
  INT_PTR OnInitDialog() override;
  bool OnCommand(int control, int code) override;
  INT_PTR OnColourStatic(HDC dc, HWND control) override;
};

INT_PTR ClocksPage::OnInitDialog() {
  ConfigContext& config = Config();
  CheckDlgButton(Window, IDC_CLKI_HALF,
                 config.GetSetting(setting::InputClockDivide) == 1 ? BST_CHECKED : BST_UNCHECKED);
  FillClockList(Window, IDC_CLKI, config.GetSetting(setting::ClkiFrequency));
  RefreshClockTexts(Window);
  return TRUE;
}

void OnClkiEntry(HWND page) {
  ConfigContext& config = Config();
  std::uint32_t khz = 0;
  // A number of kHz too large for Hz stands for the largest Hz: refused too.
  if (!ReadDecimalField(page, IDC_CLKI, nullptr, &khz) ||
      TakeSettingEntry(config, setting::ClkiFrequency,
                       khz <= 0xFFFFFFFFu / 1000 ? khz * 1000 : 0xFFFFFFFFu, "")
              .What == EntryOutcome::Refused) {
    ReportInputError(page, IDC_CLKI, false);
    return;
  }
  const bool changed = config.SetSetting(config.GetControlSetting(IDC_CLKI), khz * 1000);
  char text[32];
  FormatComboMegahertz(text, sizeof text, khz);
  SetDlgItemTextA(page, IDC_CLKI, text);
  config.RecomputeFrameRate();  // the Panel page shows it when next built
  AcceptInput(page, IDC_CLKI);
  if (changed) {
    RefreshClockTexts(page);
    WriteDiagnostics(IDC_CLKI, DIAG_UPDATE, nullptr);
  }
}

void OnClkiHalfClicked(HWND page) {
  ConfigContext& config = Config();
  const bool checked = IsDlgButtonChecked(page, IDC_CLKI_HALF) == BST_CHECKED;
  if (config.SetSetting(setting::InputClockDivide, checked ? 1 : 0)) {
    config.RecomputeFrameRate();
    RefreshClockTexts(page);
    WriteDiagnostics(IDC_CLKI_HALF, DIAG_UPDATE, nullptr);
  }
}

bool ClocksPage::OnCommand(int control, int code) {
  if (control == IDC_CLKI && (code == CBN_SELCHANGE || code == CBN_KILLFOCUS)) {
    OnClkiEntry(Window);
    return true;
  }
  if (control == IDC_CLKI_HALF && code == BN_CLICKED) {
    OnClkiHalfClicked(Window);
    return true;
  }
  return false;
}

INT_PTR ClocksPage::OnColourStatic(HDC dc, HWND control) {
  const int id = GetDlgCtrlID(control);
  if (id < IDC_CLKI_ACTUAL || id > IDC_MCLK_TIMING) return FALSE;
  return ColouredStaticText(dc, NoteTextColour);
}

}  // namespace

void SetMegahertzText(HWND page, int control, std::uint32_t hz) {
  char text[32];
  std::snprintf(text, sizeof text, " %u.%03u MHz", static_cast<unsigned>(hz / 1000000),
                static_cast<unsigned>(hz / 1000 % 1000));
  SetDlgItemTextA(page, control, text);
}

void AddNamedValues(HWND combo, SettingId setting, const char* current) {
  ConfigContext& config = Config();
  const char* name = nullptr;
  for (std::uint32_t value = 0; config.GetValueName(setting, value, &name) && name != nullptr;
       ++value) {
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  // Digits and a point only, so the search's disregard of case changes nothing.
  LRESULT item = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(current));
  if (item == CB_ERR)
    item = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(current));
  SendMessageA(combo, CB_SETCURSEL, item, 0);
}

void FillClockList(HWND page, int control, std::uint32_t hz) {
  char text[32];
  FormatComboMegahertz(text, sizeof text, hz / 1000);
  AddNamedValues(GetDlgItem(page, control),
                 Config().GetControlSetting(static_cast<std::uint32_t>(control)), text);
}

void RefreshClockTexts(HWND page) {
  ConfigContext& config = Config();
  const std::uint32_t divide = config.GetSetting(setting::InputClockDivide) + 1;
  const std::uint32_t clki = config.GetSetting(setting::ClkiFrequency);
  const std::uint32_t pclk = config.GetSetting(setting::PixelClock);
  const std::uint32_t mclk = config.GetSetting(setting::MemoryClock);
  SetRatioText(page, IDC_PCLK_DIVIDE, clki, pclk);
  SetRatioText(page, IDC_MCLK_DIVIDE, clki, mclk);
  SetMegahertzText(page, IDC_CLKI_ACTUAL, clki / divide);
  SetMegahertzText(page, IDC_PCLK_TIMING, pclk / divide);
  SetMegahertzText(page, IDC_MCLK_TIMING, mclk / divide);
}

std::unique_ptr<Dialog> MakeClocksPage() { return std::make_unique<ClocksPage>(); }

}  // namespace qvd
