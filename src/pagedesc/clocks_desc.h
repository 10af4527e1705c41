// The Clocks page (IDD_PAGE_CLOCKS): CLKI and its halving, and the pixel and
// memory clocks that follow from them.
#pragma once

#include "model/setting_ids.h"
#include "pagedesc/page_desc.h"
#include "resource_ids.h"

namespace qvd {

inline constexpr char ClocksPageTip[] = "Configure QVD%s input clocks.";
// Also the tip of the pixel clock shown on the Panel page.
inline constexpr char PclkInfluenceTip[] =
    "This option is influenced by:\n    1. REG[1Bh] bits 1:0 (PivotScan PCLK)\n"
    "Refer to the Hardware Functional Specification for more details.";
inline constexpr char MclkInfluenceTip[] =
    "This option is influenced by:\n    1. REG[02h] bit 5 (High Performance)\n"
    "    2. REG[1Bh] bits 1:0 (PivotScan PCLK)\n"
    "Refer to the Hardware Functional Specification for more details.";

inline constexpr int ClocksLaterControls[] = {IDC_CLKI_HALF};

// clang-format off
inline constexpr PageLabel ClocksLabels[] = {
    {LabelKind::Group,  IDC_UNNAMED,     "CLK&I [MHz]"},
    {LabelKind::Text,   IDC_UNNAMED,     "Timing:"},
    {LabelKind::Text,   IDC_UNNAMED,     "Actual:"},
    {LabelKind::Group,  IDC_UNNAMED,     "PCLK"},
    {LabelKind::Text,   IDC_UNNAMED,     "&Source:"},
    {LabelKind::Text,   IDC_UNNAMED,     "&Divide:"},
    {LabelKind::Text,   IDC_UNNAMED,     "Timing:"},
    {LabelKind::Group,  IDC_UNNAMED,     "&MCLK"},
    {LabelKind::Text,   IDC_UNNAMED,     "Source:"},
    {LabelKind::Text,   IDC_MCLK_SOURCE, " CLKI"},
    {LabelKind::Text,   IDC_UNNAMED,     "Divide:"},
    {LabelKind::Text,   IDC_UNNAMED,     "Timing:"},
    {LabelKind::Text,   IDC_PCLK_SOURCE, " CLKI"},
    {LabelKind::Button, IDC_CLKI_HALF,   "CLKI/2"},
};

inline constexpr SettingControl ClocksSettings[] = {
    {setting::ClkiFrequency,    IDC_CLKI,      0, ControlUse::Field},
    {setting::InputClockDivide, IDC_CLKI_HALF, 0, ControlUse::Check},
};

inline constexpr PageField ClocksFields[] = {
    {IDC_CLKI, setting::ClkiFrequency, FieldForm::Megahertz, 0},
};

inline constexpr ControlTip ClocksTips[] = {
    {IDC_PCLK_SOURCE, 0,               "PCLK is always sourced from CLKI."},
    {IDC_PCLK_DIVIDE, IDC_PCLK_TIMING, PclkInfluenceTip},
    {IDC_MCLK_SOURCE, 0,               "MCLK is always sourced from CLKI."},
    {IDC_MCLK_DIVIDE, IDC_MCLK_TIMING, MclkInfluenceTip},
    {IDC_CLKI_ACTUAL, 0,
     "This field indicates the effective frequency of CLKI. If Input Clock Divide "
     "(REG[02h] bit 4) is enabled, CLKI is divided by half."},
};
// clang-format on

static_assert(IDC_PCLK_DIVIDE + 1 == IDC_PCLK_TIMING);
static_assert(IDC_MCLK_DIVIDE + 1 == IDC_MCLK_TIMING);

inline constexpr PageDesc ClocksPageDesc = {
    .Caption = "Clocks",
    .Template = IDD_PAGE_CLOCKS,
    .TipText = ClocksPageTip,
    .FirstControl = IDC_CLKI,
    .LastControl = IDC_MCLK_TIMING,
    .LaterControls = ClocksLaterControls,
    .Labels = ClocksLabels,
    .Settings = ClocksSettings,
    .Fields = ClocksFields,
    .Tips = ClocksTips,
};

}  // namespace qvd
