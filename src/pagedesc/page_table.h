// The six tab pages in tab order.
#pragma once

#include "pagedesc/clocks_desc.h"
#include "pagedesc/general_desc.h"
#include "pagedesc/page_desc.h"
#include "pagedesc/panel_desc.h"
#include "pagedesc/panel_power_desc.h"
#include "pagedesc/preferences_desc.h"
#include "pagedesc/registers_desc.h"
#include "resource_ids.h"

namespace qvd {

constexpr int PageCount = 6;
inline constexpr PageDesc PageTable[PageCount] = {
    GeneralPageDesc, PreferencesPageDesc, ClocksPageDesc,
    PanelPageDesc,   PanelPowerPageDesc,  RegistersPageDesc,
};

// The tabs' tips are found by their page's template number, which no
// control of a page may share.
static_assert(IDD_PAGE_GENERAL == 201 && IDD_PAGE_REGISTERS == 206);
static_assert(IDD_PAGE_REGISTERS < IDC_TABS);

}  // namespace qvd
