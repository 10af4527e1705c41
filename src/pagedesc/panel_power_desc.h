// The Panel Power page (IDD_PAGE_PANEL_POWER): the hardware power-save input
// and the two delays between the LCD control signals and the LCD bias power.
#pragma once

#include "model/setting_ids.h"
#include "pagedesc/page_desc.h"
#include "resource_ids.h"

namespace qvd {

inline constexpr char PanelPowerPageTip[] = "Configure LCD panel power control.";

// The delays are typed in milliseconds, up to five digits.
constexpr int DelayDigits = 5;

// clang-format off
inline constexpr PageLabel PanelPowerLabels[] = {
    {LabelKind::Group,  IDC_UNNAMED,       "LCD bias power control"},
    {LabelKind::Button, IDC_HW_POWER_SAVE, "Hardware Power Save Enable"},
    {LabelKind::Text,   IDC_UNNAMED,
     "Time delay between LCD control signals active and LCD bias power-o&n:"},
    {LabelKind::Text,   IDC_UNNAMED,       "milliseconds"},
    {LabelKind::Text,   IDC_UNNAMED,
     "Time delay between LCD bias power-&off and LCD control signals inactive:"},
    {LabelKind::Text,   IDC_UNNAMED,       "milliseconds"},
};

inline constexpr SettingControl PanelPowerSettings[] = {
    {setting::HardwarePowerSave, IDC_HW_POWER_SAVE,  0, ControlUse::Check},
    {setting::LcdPowerOffDelay,  IDC_POWER_OFF_TIME, 0, ControlUse::Field},
    {setting::LcdPowerOnDelay,   IDC_POWER_ON_TIME,  0, ControlUse::Field},
};

inline constexpr PageField PanelPowerFields[] = {
    {IDC_POWER_ON_TIME,  setting::LcdPowerOnDelay,  FieldForm::Decimal, DelayDigits},
    {IDC_POWER_OFF_TIME, setting::LcdPowerOffDelay, FieldForm::Decimal, DelayDigits},
};
// clang-format on

inline constexpr PageDesc PanelPowerPageDesc = {
    .Caption = "Panel Power",
    .Template = IDD_PAGE_PANEL_POWER,
    .TipText = PanelPowerPageTip,
    .FirstControl = IDC_HW_POWER_SAVE,
    .LastControl = IDC_POWER_OFF_TIME,
    .Labels = PanelPowerLabels,
    .Settings = PanelPowerSettings,
    .Fields = PanelPowerFields,
};

}  // namespace qvd
