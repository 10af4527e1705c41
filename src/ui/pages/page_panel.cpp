// The Panel page: what kind of LCD panel is attached and its timings. Only
// the controls that apply to the chosen panel type are enabled; three
// optional check boxes keep the user's last choice while they do not apply.
#include <windows.h>
#include <commctrl.h>

#include <array>
#include <cstdio>

#include "model/setting_entry.h"
#include "model/setting_ids.h"
#include "pagedesc/panel_desc.h"
#include "pagedesc/panel_rules.h"
#include "resource_ids.h"
#include "ui/framework/colours.h"
#include "ui/framework/diagnostics.h"
#include "ui/framework/dialog.h"
#include "ui/framework/field_readers.h"
#include "ui/framework/program.h"
#include "ui/framework/slider.h"
#include "ui/framework/temp_buffer.h"
#include "ui/pages/clocks_page.h"
#include "ui/pages/pages.h"
#include "ui/pages/panel_page.h"

namespace qvd {

namespace {

constexpr int PanelListDropWidth = 200;  // pixels

// Each timing value: its edit, up-down and slider bar, from the Timing rows
// of the page's table, in its order.
struct TimingRow {
  SettingId Setting;
  int Edit;
  int Spin;
  int Slider;
};
constexpr std::size_t TimingCount = [] {
  std::size_t count = 0;
  for (const SettingControl& row : PanelSettings) count += row.Use == ControlUse::Timing;
  return count;
}();
constexpr std::array<TimingRow, TimingCount> TimingControls = [] {
  std::array<TimingRow, TimingCount> rows{};
  std::size_t at = 0;
  for (const SettingControl& row : PanelSettings) {
    if (row.Use != ControlUse::Timing) continue;
    rows[at++] = {row.Setting, row.First, row.First + 1, row.Last};
  }
  return rows;
}();

// The characters a size or timing field takes.
int MaxLengthOf(int control) { return FindField(PanelPageDesc, control)->MaxLength; }

// The pixel rows move in steps of 8; the non-display periods set the frame rate.
bool IsPixelRow(const TimingRow& row) { return TimingStep(row.Setting) != 1; }
bool SetsFrameRate(const TimingRow& row) {
  return row.Setting == setting::HorzNonDisplayPeriod ||
         row.Setting == setting::VertNonDisplayPeriod;
}

// Unchecked first whenever the page is set from the configuration.
constexpr int CheckedControls[] = {
    IDC_PANEL_TFT,       IDC_PANEL_STN,   IDC_PANEL_COLOR,  IDC_PANEL_MONO,   IDC_PANEL_DUAL,
    IDC_PANEL_SINGLE,    IDC_FORMAT2,     IDC_FRAME_REPEAT, IDC_MASK_FPSHIFT, IDC_DATA_WIDTH_NARROW,
    IDC_DATA_WIDTH_WIDE, IDC_FPLINE_HIGH, IDC_FPLINE_LOW,   IDC_FPFRAME_HIGH, IDC_FPFRAME_LOW,
};
// What a command or scroll did: whether it changed the configuration, and
// the note to show (none, a constant, or a TempBuffer text).
struct Outcome {
  bool Changed = false;
  const char* Note = nullptr;
};

bool IsTft() { return Config().GetSetting(setting::TftStn) == 1; }

void Check(HWND page, int control, bool checked) {
  CheckDlgButton(page, control, checked ? BST_CHECKED : BST_UNCHECKED);
}

void SetUnsignedText(HWND page, int control, std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
  SetDlgItemTextA(page, control, text);
}

void SetDataWidthCaptions(HWND page, bool tft) {
  const DataWidthCaptions& captions = tft ? TftDataWidths : PassiveDataWidths;
  SetDlgItemTextA(page, IDC_DATA_WIDTH_NARROW, captions.Narrow);
  SetDlgItemTextA(page, IDC_DATA_WIDTH_WIDE, captions.Wide);
}

void SetTimingControls(HWND page, const TimingRow& row) {
  ConfigContext& config = Config();
  const std::uint32_t low = config.GetSettingMin(row.Setting);
  const std::uint32_t high = config.GetSettingMax(row.Setting);
  const std::uint32_t value = config.GetSetting(row.Setting);
  HWND edit = GetDlgItem(page, row.Edit);
  HWND spin = GetDlgItem(page, row.Spin);
  HWND bar = GetDlgItem(page, row.Slider);
  SendMessageA(spin, UDM_SETRANGE32, low, high);
  SendMessageA(spin, UDM_SETPOS32, 0, static_cast<LPARAM>(value));
  SendMessageA(bar, MSG_SLIDER_ATTACH, 1, reinterpret_cast<LPARAM>(edit));
  SendMessageA(bar, PBM_SETRANGE32, low, high);
  SendMessageA(bar, PBM_SETPOS, value, 0);
  if (IsPixelRow(row)) {
    UDACCEL steps[] = {{0, 8}, {2, 32}};
    SendMessageA(spin, UDM_SETACCEL, 2, reinterpret_cast<LPARAM>(steps));
    SendMessageA(bar, PBM_SETSTEP, 8, 0);
  }
  SendMessageA(edit, EM_LIMITTEXT, MaxLengthOf(row.Edit), 0);
}

// An optional box as the page's rules leave it (SettleOptionalBox).
void UpdateOptionalBox(HWND page, const PanelPageState& state, const OptionalBox& box,
                       bool applies) {
  Check(page, box.Control, SettleOptionalBox(Config(), state, box, applies));
  EnableWindow(GetDlgItem(page, box.Control), applies);
}

// The size fields: the whole number typed or chosen, taken as the setting
// takes an entry (TakeSettingEntry); false when refused.
bool ReadSizeField(HWND page, int control, SettingId setting, EntryOutcome* entry) {
  std::uint32_t value = 0;
  if (!ReadDecimalField(page, control, &value, nullptr)) {
    ReportInputError(page, control, false);
    return false;
  }
  *entry = TakeSettingEntry(Config(), setting, value, "");
  if (entry->What == EntryOutcome::Refused) {
    ReportInputError(page, control, entry->WithBounds);
    return false;
  }
  return true;
}

Outcome OnPanelType(HWND page, bool tft) {
  ConfigContext& config = Config();
  Outcome outcome;
  outcome.Changed = ChoosePanelType(config, tft);
  if (outcome.Changed) {
    SetDataWidthCaptions(page, tft);
    CheckRadioButton(page, IDC_FPLINE_LOW, IDC_FPLINE_HIGH, tft ? IDC_FPLINE_LOW : IDC_FPLINE_HIGH);
    CheckRadioButton(page, IDC_FPFRAME_LOW, IDC_FPFRAME_HIGH,
                     tft ? IDC_FPFRAME_LOW : IDC_FPFRAME_HIGH);
  }
  return outcome;
}

Outcome OnOptionalBox(HWND page, PanelPageState& state, const OptionalBox& box) {
  state.*box.Remembered = IsDlgButtonChecked(page, box.Control) == BST_CHECKED;
  return {Config().SetSetting(box.Setting, state.*box.Remembered ? 1 : 0), nullptr};
}

Outcome OnWidth(HWND page) {
  ConfigContext& config = Config();
  EntryOutcome entry;
  if (!ReadSizeField(page, IDC_PANEL_WIDTH, setting::PanelWidth, &entry)) return {};
  Outcome outcome;
  const std::uint32_t width = entry.Value;
  if (entry.What == EntryOutcome::Adjusted) {  // rounded up to the width's step
    SetUnsignedText(page, IDC_PANEL_WIDTH, width);
    outcome.Note = WidthRoundedNote;
  }
  outcome.Changed = config.SetSetting(setting::PanelWidth, width);
  outcome.Changed = outcome.Changed || outcome.Note != nullptr;
  if (outcome.Changed) {
    ShowFrameRate(page);
    config.UpdateLineByteCount();
  }
  AcceptInput(page, IDC_PANEL_WIDTH);
  return outcome;
}

Outcome OnHeight(HWND page) {
  ConfigContext& config = Config();
  EntryOutcome entry;
  if (!ReadSizeField(page, IDC_PANEL_HEIGHT, setting::PanelHeight, &entry)) return {};
  Outcome outcome;
  outcome.Changed = config.SetSetting(setting::PanelHeight, entry.Value);
  if (outcome.Changed) {
    ShowFrameRate(page);
    config.UpdateLineByteCount();
  }
  AcceptInput(page, IDC_PANEL_HEIGHT);
  return outcome;
}

// A timing value out of its bounds is not refused: it becomes the nearest
// bound, with a note.
Outcome OnTimingEdit(HWND page, const TimingRow& row) {
  ConfigContext& config = Config();
  std::uint32_t value = 0;
  if (!ReadDecimalField(page, row.Edit, &value, nullptr)) {
    ReportInputError(page, row.Edit, false);
    return {};
  }
  Outcome outcome;
  const EntryOutcome entry = TakeSettingEntry(config, row.Setting, value, "");
  if (entry.What == EntryOutcome::Adjusted) {  // brought to the nearest bound
    value = entry.Value;
    char* note = TempBuffer();
    std::snprintf(note, TempBufferSize(note), "%s", entry.Text.c_str());
    outcome.Note = note;
  }
  SetUnsignedText(page, row.Edit, value);
  outcome.Changed = config.SetSetting(row.Setting, value);
  outcome.Changed = outcome.Changed || outcome.Note != nullptr;
  if (outcome.Changed) {
    SendDlgItemMessageA(page, row.Slider, PBM_SETPOS, value, 0);
    if (SetsFrameRate(row)) ShowFrameRate(page);
  }
  AcceptInput(page, row.Edit);
  return outcome;
}

// After every change the user makes: the enable rules, a new search of
// the predefined panels, and the Diagnostics box.
void AfterChange(HWND page, PanelPageState& state, int control, const char* note) {
  UpdatePanelControls(page, state);
  SelectMatchingPanel(page, state);
  if (note != nullptr) {
    WriteDiagnostics(control, DIAG_UPDATE, "%s", note);
  } else {
    WriteDiagnostics(control, DIAG_UPDATE, nullptr);
  }
}

const TimingRow* TimingRowOfEdit(int control) {
  for (const TimingRow& row : TimingControls) {
    if (row.Edit == control) return &row;
  }
  return nullptr;
}

class PanelPage : public Dialog {
 public:
  explicit PanelPage(PanelPageState& state) : State(state) {}

 private:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnInitDialog() override;
  bool OnCommand(int control, int code) override;
  INT_PTR OnColourStatic(HDC dc, HWND control) override;

  PanelPageState& State;
};

bool PanelPage::OnCommand(int control, int code) {
  Outcome outcome;
  if (control == IDC_PANEL_STN || control == IDC_PANEL_TFT) {
    if (code != BN_CLICKED) return false;
    outcome = OnPanelType(Window, control == IDC_PANEL_TFT);
  } else if (control == IDC_PANEL_WIDTH || control == IDC_PANEL_HEIGHT) {
    if (code != CBN_SELCHANGE && code != CBN_KILLFOCUS) return false;
    outcome = control == IDC_PANEL_WIDTH ? OnWidth(Window) : OnHeight(Window);
  } else if (const TimingRow* row = TimingRowOfEdit(control)) {
    if (code != EN_KILLFOCUS) return false;
    outcome = OnTimingEdit(Window, *row);
  } else if (control == IDC_PREDEFINED_PANELS) {
    if (code != CBN_SELENDOK) return false;
    ApplyChosenPanel(Window, State);
    return true;
  } else {
    bool known = false;
    for (const OptionalBox& box : OptionalBoxes) {
      if (box.Control != control) continue;
      if (code != BN_CLICKED) return false;
      outcome = OnOptionalBox(Window, State, box);
      known = true;
    }
    for (const PageChoice& button : PanelChoices) {
      if (button.Control != control) continue;
      if (code != BN_CLICKED) return false;
      outcome.Changed = Config().SetSetting(button.Setting, button.Value);
      known = true;
    }
    if (!known) return false;
  }
  if (outcome.Changed) AfterChange(Window, State, control, outcome.Note);
  return true;
}

// The up-downs and slider bars report their new position; there is no
// input check on this path.
bool OnScroll(HWND page, PanelPageState& state, int code, int position, HWND sender) {
  if (code != SB_THUMBPOSITION && code != SB_THUMBTRACK) return false;
  for (const TimingRow& row : TimingControls) {
    const bool fromSpin = sender == GetDlgItem(page, row.Spin);
    if (!fromSpin && sender != GetDlgItem(page, row.Slider)) continue;
    const bool changed = Config().SetSetting(row.Setting, static_cast<std::uint32_t>(position));
    if (fromSpin) SendDlgItemMessageA(page, row.Slider, PBM_SETPOS, position, 0);
    if (changed && SetsFrameRate(row)) ShowFrameRate(page);
    if (changed) AfterChange(page, state, GetDlgCtrlID(sender), nullptr);
    break;
  }
  return true;
}

INT_PTR PanelPage::OnInitDialog() {
  ConfigContext& config = Config();
  RefreshPanelPage(Window, State);
  SetMegahertzText(
      Window, IDC_PIXEL_CLOCK,
      config.GetSetting(setting::PixelClock) / (config.GetSetting(setting::InputClockDivide) + 1));
  FillPanelList(Window, State);
  SelectMatchingPanel(Window, State);
  for (int control : {IDC_PANEL_WIDTH, IDC_PANEL_HEIGHT}) {
    HWND combo = GetDlgItem(Window, control);
    HWND edit = FindWindowExA(combo, nullptr, "Edit", nullptr);
    if (edit != nullptr) {
      SetWindowLongA(edit, GWL_STYLE, GetWindowLongA(edit, GWL_STYLE) | ES_NUMBER);
    }
    SendMessageA(combo, CB_LIMITTEXT, MaxLengthOf(control), 0);
  }
  SendDlgItemMessageA(Window, IDC_PREDEFINED_PANELS, CB_SETDROPPEDWIDTH, PanelListDropWidth, 0);
  return TRUE;
}

INT_PTR PanelPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_VSCROLL) {
    const bool handled =
        OnScroll(Window, State, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    return handled ? TRUE : FALSE;
  }
  return Dialog::OnMessage(message, wParam, lParam);
}

INT_PTR PanelPage::OnColourStatic(HDC dc, HWND control) {
  const int id = GetDlgCtrlID(control);
  if (id != IDC_FRAME_RATE && id != IDC_PIXEL_CLOCK) return FALSE;
  return ColouredStaticText(dc, NoteTextColour);
}

}  // namespace

void RefreshPanelPage(HWND page, PanelPageState& state) {
  ConfigContext& config = Config();
  for (int control : CheckedControls) Check(page, control, false);
  const bool tft = IsTft();
  const bool passive = !tft;
  const bool colour = config.GetSetting(setting::ColorMono) == 1;
  Check(page, tft ? IDC_PANEL_TFT : IDC_PANEL_STN, true);
  SetDataWidthCaptions(page, tft);
  Check(page,
        config.GetSetting(setting::DataWidthSelect) != 0 ? IDC_DATA_WIDTH_WIDE
                                                         : IDC_DATA_WIDTH_NARROW,
        true);
  Check(page, colour ? IDC_PANEL_COLOR : IDC_PANEL_MONO, true);
  Check(page, config.GetSetting(setting::DualSingle) != 0 ? IDC_PANEL_DUAL : IDC_PANEL_SINGLE,
        true);

  // Where a box applies, the configuration is the user's choice.
  if (passive && colour && config.GetSetting(setting::DataWidthSelect) == 1) {
    state.RememberedFormat2 = config.GetSetting(setting::PanelDataFormat) != 0;
  }
  Check(page, IDC_FORMAT2, state.RememberedFormat2);
  if (passive) state.RememberedFrameRepeat = config.GetSetting(setting::FrameRepeat) != 0;
  Check(page, IDC_FRAME_REPEAT, state.RememberedFrameRepeat);
  if (passive && !colour) {
    state.RememberedMaskFpshift = config.GetSetting(setting::MaskFpshift) != 0;
  }
  Check(page, IDC_MASK_FPSHIFT, state.RememberedMaskFpshift);

  Check(page, config.GetSetting(setting::FplinePolarity) == 0 ? IDC_FPLINE_LOW : IDC_FPLINE_HIGH,
        true);
  Check(page, config.GetSetting(setting::FpframePolarity) == 0 ? IDC_FPFRAME_LOW : IDC_FPFRAME_HIGH,
        true);
  FillSizeList(page, IDC_PANEL_WIDTH);
  FillSizeList(page, IDC_PANEL_HEIGHT);
  for (const TimingRow& row : TimingControls) SetTimingControls(page, row);
  ShowFrameRate(page);
  UpdatePanelControls(page, state);
}

void FillSizeList(HWND page, int control) {
  ConfigContext& config = Config();
  HWND combo = GetDlgItem(page, control);
  const SettingId setting = config.GetControlSetting(static_cast<std::uint32_t>(control));
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  char current[16];
  std::snprintf(current, sizeof current, "%u", static_cast<unsigned>(config.GetSetting(setting)));
  AddNamedValues(combo, setting, current);
}

void ShowFrameRate(HWND page) {
  const std::uint32_t rate = Config().RecomputeFrameRate();
  if (page == nullptr) return;
  char text[32];
  std::snprintf(text, sizeof text, " %d Hz", static_cast<int>(rate));
  SetDlgItemTextA(page, IDC_FRAME_RATE, text);
}

void UpdatePanelControls(HWND page, PanelPageState& state) {
  const bool passive = IsPassivePanel(Config());
  const std::array<bool, 3> applies = OptionalBoxesApply(Config());
  for (std::size_t i = 0; i < applies.size(); ++i)
    UpdateOptionalBox(page, state, OptionalBoxes[i], applies[i]);
  for (int control : PassiveOnlyControls) EnableWindow(GetDlgItem(page, control), passive);
  for (int control : TftOnlyControls) EnableWindow(GetDlgItem(page, control), !passive);
}

std::unique_ptr<Dialog> MakePanelPage(PanelPageState& state) {
  return std::make_unique<PanelPage>(state);
}

}  // namespace qvd
