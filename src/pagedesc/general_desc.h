// The General page (IDD_PAGE_GENERAL): where the register block and the
// display buffer lie in the target's physical address space, by platform
// or typed by the user.
#pragma once

#include <cstdint>

#include "model/setting_ids.h"
#include "pagedesc/page_desc.h"
#include "resource_ids.h"

namespace qvd {

// The platforms: five fixed address pairs and the user-defined pair, which
// keeps the last display-buffer address typed for the rest of the run.
struct PlatformRow {
  int Button;                   // radio button of the General page
  std::uint32_t DisplayBuffer;  // setting::DisplayBufferAddress
  std::uint32_t Register;       // setting::RegisterAddress
};

// The register block always lies this far above a user-defined buffer.
constexpr std::uint32_t UserRegisterOffset = 0xFFE0;

constexpr int FixedPlatformCount = 5;
inline constexpr PlatformRow FixedPlatforms[FixedPlatformCount] = {
    {IDC_PLATFORM_ORVEL_R10A, 0x000D0000, 0x000DFFE0},
    {IDC_PLATFORM_ORVEL_R10B_2, 0x00000000, 0x00000000},
    {IDC_PLATFORM_IDP68000, 0x00F00000, 0x00F0FFE0},
    {IDC_PLATFORM_IDP68030, 0x10E00000, 0x10E0FFE0},
    {IDC_PLATFORM_SH3_LCEVB, 0x14200000, 0x1420FFE0},
};
// The user-defined row as a run starts; it comes after the fixed rows.
inline constexpr PlatformRow UserDefinedAtStart = {IDC_PLATFORM_USER_DEFINED, 0x00000000,
                                                   UserRegisterOffset};

// The addresses are shown and typed as eight hexadecimal digits.
constexpr int AddressDigits = 8;

inline constexpr char GeneralPageTip[] = "Configure physical operating characteristics.";

// clang-format off
inline constexpr PageLabel GeneralLabels[] = {
    {LabelKind::Group,  IDC_UNNAMED,                "Memory mapped locations"},
    {LabelKind::Text,   IDC_UNNAMED,                "Decode &addresses:"},
    {LabelKind::Button, IDC_PLATFORM_ORVEL_R10A,    "Orvel KMT%sR10A/R10B"},
    {LabelKind::Button, IDC_PLATFORM_ORVEL_R10B_2,  "Orvel KMT%sR10B Rev. 2"},
    {LabelKind::Button, IDC_PLATFORM_SH3_LCEVB,     "Hitachi SH-3 LCEVB"},
    {LabelKind::Button, IDC_PLATFORM_IDP68000,      "Motorola IDP68000"},
    {LabelKind::Button, IDC_PLATFORM_IDP68030,      "Motorola IDP68030"},
    {LabelKind::Button, IDC_PLATFORM_USER_DEFINED,  "User-Defined"},
    {LabelKind::Text,   IDC_UNNAMED,                "&Register address [hex]:"},
    {LabelKind::Text,   IDC_UNNAMED,                "&Display buffer address [hex]:"},
    {LabelKind::Text,   IDC_GENERAL_NOTE,
     "NOTE: The decoding of the %s physical addresses depends on your particular hardware "
     "implementation. The selection of Platform Types above reflect only one of many possible "
     "implementations for each platform."},
};

inline constexpr SettingControl GeneralSettings[] = {
    {setting::RegisterAddress,      IDC_REGISTER_ADDRESS,       0, ControlUse::Shown},
    {setting::DisplayBufferAddress, IDC_DISPLAY_BUFFER_ADDRESS, 0, ControlUse::Field},
};

inline constexpr PageField GeneralFields[] = {
    {IDC_DISPLAY_BUFFER_ADDRESS, setting::DisplayBufferAddress, FieldForm::Hex, AddressDigits},
};

inline constexpr ControlTip GeneralTips[] = {
    {IDC_PLATFORM_ORVEL_R10A,   0, "Selects physical addresses for Orvel evaluation platform."},
    {IDC_PLATFORM_ORVEL_R10B_2, 0, "Selects physical addresses for Orvel evaluation platform"},
    {IDC_PLATFORM_SH3_LCEVB,    0, "Selects physical addresses for Hitachi SH-3 LCEVB platform."},
    {IDC_PLATFORM_IDP68000,     0, "Selects physical addresses for Motorola IDP 68000 platform."},
    {IDC_PLATFORM_IDP68030,     0, "Selects physical addresses for Motorola IDP 68030 platform."},
    {IDC_PLATFORM_USER_DEFINED, 0, "Allows manual entry of physical addresses."},
};
// clang-format on

inline constexpr PageDesc GeneralPageDesc = {
    .Caption = "General",
    .Template = IDD_PAGE_GENERAL,
    .TipText = GeneralPageTip,
    .FirstControl = IDC_PLATFORM_ORVEL_R10A,
    .LastControl = IDC_GENERAL_NOTE,
    .Labels = GeneralLabels,
    .Settings = GeneralSettings,
    .Fields = GeneralFields,
    .Tips = GeneralTips,
};

}  // namespace qvd
