// The makers of the pages and the control table, both from pagedesc's
// PageTable.
#include "ui/app/page_tables.h"

#include <array>
#include <cstdint>

#include "pagedesc/page_table.h"
#include "resource_ids.h"
#include "ui/framework/diagnostics.h"
#include "ui/pages/pages.h"

namespace qvd {

// A writable buffer, because its text is chosen while the program runs and ControlTable is
// constant. The table's row holds the buffer's address, so a later SetPanelListTip shows through
// without touching the table. Until the first call the tip is an empty text.
char PanelListTip[PanelListTipSize] = "";

void SetPanelListTip(bool debugMode) {
  lstrcpynA(PanelListTip, debugMode ? PanelListTips.Debug : PanelListTips.Usual, PanelListTipSize);
}

namespace {

struct PageMaker {
  int Template;
  std::unique_ptr<Dialog> (*Make)(PageStates& states);
};
constexpr PageMaker PageMakers[PageCount] = {
    {IDD_PAGE_GENERAL, [](PageStates& states) { return MakeGeneralPage(states.General); }},
    {IDD_PAGE_PREFERENCES, [](PageStates&) { return MakePreferencesPage(); }},
    {IDD_PAGE_CLOCKS, [](PageStates&) { return MakeClocksPage(); }},
    {IDD_PAGE_PANEL, [](PageStates& states) { return MakePanelPage(states.Panel); }},
    {IDD_PAGE_PANEL_POWER, [](PageStates&) { return MakePanelPowerPage(); }},
    {IDD_PAGE_REGISTERS, [](PageStates& states) { return MakeRegistersPage(states.Registers); }},
};

constexpr bool MakersInTabOrder() {
  for (int i = 0; i < PageCount; ++i) {
    if (PageMakers[i].Template != PageTable[i].Template) return false;
  }
  return true;
}
static_assert(MakersInTabOrder(), "one maker for each page of PageTable, in its order");

constexpr std::uint32_t Id(int control) { return static_cast<std::uint32_t>(control); }

constexpr std::size_t CountControlRows() {
  std::size_t count = 2;  // the predefined-panel list and the Diagnostics box
  for (const PageDesc& page : PageTable) count += page.Settings.size() + page.Tips.size() + 1;
  return count;
}

using ControlRows = std::array<ControlDesc, CountControlRows()>;

constexpr ControlRows BuildControlRows() {
  ControlRows rows{};
  std::size_t at = 0;
  for (const PageDesc& page : PageTable) {
    for (const SettingControl& row : page.Settings) {
      rows[at++] = {row.Setting, Id(row.First), Id(row.Last), nullptr};
    }
    for (const ControlTip& tip : page.Tips) rows[at++] = {0, Id(tip.First), Id(tip.Last), tip.Text};
    rows[at++] = {0, Id(page.Template), 0, page.TipText};
  }
  rows[at++] = {0, IDC_PREDEFINED_PANELS, 0, PanelListTip};
  rows[at++] = {0, IDC_DIAGNOSTICS, 0, LastDiagnosticsText};
  return rows;
}

constexpr ControlRows Rows = BuildControlRows();

}  // namespace

const ControlDesc* const ControlTable = Rows.data();
const int ControlCount = static_cast<int>(Rows.size());

std::unique_ptr<Dialog> MakePage(int index, PageStates& states) {
  if (index < 0 || index >= PageCount) return nullptr;
  return PageMakers[index].Make(states);
}

}  // namespace qvd
