// The Registers page (IDD_PAGE_REGISTERS): the register bytes in a list of
// five columns, each opened in the Modify Register dialog.
#pragma once

#include <cstdint>

#include "pagedesc/page_desc.h"
#include "resource_ids.h"

namespace qvd {

inline constexpr char RegistersPageTip[] =
    "Configure QVD%s registers.\n__________________________________________________\n"
    "**IMPORTANT NOTE: Experts only! Use extreme caution when editing these registers. "
    "Also, manually entered values may be overridden if you manipulate options on another "
    "tab page.";

// The columns of the register list (IDC_REGISTER_LIST), left to right.
enum class ColumnAlign : std::uint8_t { Left, Right };
struct RegisterColumn {
  const char* Heading;
  ColumnAlign Align;
};
// clang-format off
inline constexpr RegisterColumn RegisterColumns[] = {
    {"REG",           ColumnAlign::Left},
    {"Hex",           ColumnAlign::Left},
    {"Binary",        ColumnAlign::Left},
    {"Decimal",       ColumnAlign::Right},
    {"Register Name", ColumnAlign::Left},
};
// clang-format on

inline constexpr PageLabel RegistersLabels[] = {
    {LabelKind::Text, IDC_REGISTER_HINT,
     "Press Enter or double click on a line to modify a register."},
};

inline constexpr PageDesc RegistersPageDesc = {
    .Caption = "Registers",
    .Template = IDD_PAGE_REGISTERS,
    .TipText = RegistersPageTip,
    .FirstControl = IDC_REGISTER_LIST,
    .LastControl = IDC_REGISTER_NOTE,
    .Labels = RegistersLabels,
};

}  // namespace qvd
