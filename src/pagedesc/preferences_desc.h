// The Preferences page (IDD_PAGE_PREFERENCES): the initial colour depth and
// the PivotScan rotation.
#pragma once

#include "model/setting_ids.h"
#include "pagedesc/page_desc.h"
#include "resource_ids.h"

namespace qvd {

inline constexpr char PreferencesPageTip[] = "Configure initial display settings.";

// clang-format off
inline constexpr PageLabel PreferencesLabels[] = {
    {LabelKind::Group,  IDC_UNNAMED,           "&Color depth"},
    {LabelKind::Button, IDC_BPP_1,             "1 bpp"},
    {LabelKind::Button, IDC_BPP_2,             "2 bpp"},
    {LabelKind::Button, IDC_BPP_4,             "4 bpp"},
    {LabelKind::Button, IDC_BPP_8,             "8 bpp"},
    {LabelKind::Group,  IDC_UNNAMED,           "&Panel PivotScan"},
    {LabelKind::Button, IDC_PIVOT_ENABLE,      "&Enable"},
    {LabelKind::Button, IDC_PIVOT_ALTERNATIVE, "&Alternative Mode"},
};

inline constexpr SettingControl PreferencesSettings[] = {
    {setting::BitsPerPixel,    IDC_BPP_1,             IDC_BPP_8, ControlUse::Choice},
    {setting::PivotScanEnable, IDC_PIVOT_ENABLE,      0,         ControlUse::Check},
    {setting::PivotScanSelect, IDC_PIVOT_ALTERNATIVE, 0,         ControlUse::Check},
};

// Depth button 130n stands for 2 to the power (n - 1) bits per pixel.
inline constexpr PageChoice PreferencesChoices[] = {
    {IDC_BPP_1, setting::BitsPerPixel, 1},
    {IDC_BPP_2, setting::BitsPerPixel, 2},
    {IDC_BPP_4, setting::BitsPerPixel, 4},
    {IDC_BPP_8, setting::BitsPerPixel, 8},
};
// clang-format on

// A row with a range covers every control from First to Last.
static_assert(IDC_BPP_1 + 1 == IDC_BPP_2 && IDC_BPP_2 + 1 == IDC_BPP_4 &&
              IDC_BPP_4 + 1 == IDC_BPP_8);

inline constexpr PageDesc PreferencesPageDesc = {
    .Caption = "Preferences",
    .Template = IDD_PAGE_PREFERENCES,
    .TipText = PreferencesPageTip,
    .FirstControl = IDC_BPP_1,
    .LastControl = IDC_PIVOT_ALTERNATIVE,
    .Labels = PreferencesLabels,
    .Settings = PreferencesSettings,
    .Choices = PreferencesChoices,
};

}  // namespace qvd
