// The Panel page's own rules, beside the model's: which controls apply to
// the panel as set, and the three optional check boxes, which keep the
// user's last choice while they do not apply. The Win32 page and the served
// page both follow them.
#pragma once

#include <array>

#include "model/config_context.h"
#include "model/setting_ids.h"
#include "pagedesc/panel_desc.h"
#include "resource_ids.h"

namespace qvd {

// The user's last choice for each optional box, kept while it does not apply.
struct PanelBoxMemory {
  bool RememberedFormat2 = false;
  bool RememberedFrameRepeat = false;
  bool RememberedMaskFpshift = false;
};

// The three optional check boxes, the setting each shows (from the page's
// table) and the choice each remembers.
struct OptionalBox {
  int Control;
  SettingId Setting;
  bool PanelBoxMemory::*Remembered;
};
inline constexpr OptionalBox OptionalBoxes[] = {
    {IDC_FORMAT2, SettingOfControl(PanelPageDesc, IDC_FORMAT2), &PanelBoxMemory::RememberedFormat2},
    {IDC_FRAME_REPEAT, SettingOfControl(PanelPageDesc, IDC_FRAME_REPEAT),
     &PanelBoxMemory::RememberedFrameRepeat},
    {IDC_MASK_FPSHIFT, SettingOfControl(PanelPageDesc, IDC_MASK_FPSHIFT),
     &PanelBoxMemory::RememberedMaskFpshift},
};
static_assert([] {
  for (const OptionalBox& box : OptionalBoxes) {
    if (box.Setting == 0) return false;
  }
  return true;
}());

// Controls that take entries for a passive (STN) panel only, and for a TFT
// panel only.
inline constexpr int PassiveOnlyControls[] = {IDC_PANEL_MONO, IDC_PANEL_COLOR, IDC_PANEL_SINGLE,
                                              IDC_PANEL_DUAL};
inline constexpr int TftOnlyControls[] = {
    IDC_FPLINE_START_LABEL,  IDC_FPLINE_START_EDIT,    IDC_FPLINE_START_SPIN,
    IDC_FPLINE_START_SLIDER, IDC_FPFRAME_START_LABEL,  IDC_FPFRAME_START_EDIT,
    IDC_FPFRAME_START_SPIN,  IDC_FPFRAME_START_SLIDER,
};

// How far one click of a timing row's up-down moves its value: the pixel
// rows (the horizontal non-display period, the FPLINE start) by 8, the
// line rows by 1.
inline constexpr std::uint32_t TimingStep(SettingId id) {
  return id == setting::HorzNonDisplayPeriod || id == setting::FplineStart ? 8 : 1;
}

// Whether the panel as set is a passive one.
inline bool IsPassivePanel(ConfigContext& config) {
  return config.GetSetting(setting::TftStn) != 1;
}

// Whether each optional box applies to the panel as set, in the order of
// OptionalBoxes: Format 2 to a passive colour panel of the wide data width,
// Frame Repeat to a passive panel, Mask FPSHIFT to a passive mono panel.
inline std::array<bool, 3> OptionalBoxesApply(ConfigContext& config) {
  const bool passive = IsPassivePanel(config);
  const bool colour = config.GetSetting(setting::ColorMono) == 1;
  return {passive && colour && config.GetSetting(setting::DataWidthSelect) == 1, passive,
          passive && !colour};
}

// An optional box that applies comes back on when the user left it on; one
// that does not apply is turned off. Its remembered choice stays. Returns
// whether the box is on afterwards.
inline bool SettleOptionalBox(ConfigContext& config, const PanelBoxMemory& memory,
                              const OptionalBox& box, bool applies) {
  if (!applies) {
    config.SetSetting(box.Setting, 0);
    return false;
  }
  if (config.GetSetting(box.Setting) == 0 && memory.*box.Remembered)
    config.SetSetting(box.Setting, 1);
  return config.GetSetting(box.Setting) != 0;
}

// The panel type chosen on the page (1 TFT, 0 passive): when it changes,
// both sync polarities follow it, as TFT signals idle low and passive ones
// high. Whether the type changed.
inline bool ChoosePanelType(ConfigContext& config, bool tft) {
  if (!config.SetSetting(setting::TftStn, tft ? 1 : 0)) return false;
  const std::uint32_t polarity = tft ? 0 : 1;
  config.SetSetting(setting::FplinePolarity, polarity);
  config.SetSetting(setting::FpframePolarity, polarity);
  return true;
}

}  // namespace qvd
