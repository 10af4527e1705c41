// The predefined-panel list of the Panel page (IDC_PREDEFINED_PANELS): the run's
// chooser decides the items, the match and what choosing one does; this
// file puts that into the drop-down list and the Diagnostics box.
#include <memory>
#include <string>
#include <vector>

#include "resource_ids.h"
#include "ui/framework/diagnostics.h"
#include "ui/framework/program.h"
#include "ui/pages/panel_page.h"

namespace qvd {

namespace {
unsigned NoteFlags(PanelNoteKind kind) {
  switch (kind) {
    case PanelNoteKind::Kept:
      return DIAG_KEEP;
    case PanelNoteKind::Passing:
      return DIAG_UPDATE | DIAG_TRANSIENT;
    case PanelNoteKind::Error:
      return DIAG_ERROR;
    case PanelNoteKind::None:
      break;
  }
  return 0;
}

void SendNote(const PanelNote& note) {
  if (note.Kind == PanelNoteKind::None) return;
  WriteDiagnostics(IDC_PREDEFINED_PANELS, NoteFlags(note.Kind), "%s", note.Text.c_str());
}

HWND PanelListControl(HWND page) { return GetDlgItem(page, IDC_PREDEFINED_PANELS); }
}  // namespace

PanelChooser& PanelPageState::ChooserFor(const PanelList& list) {
  if (Chooser == nullptr || ChooserList != &list) {
    ChooserList = &list;
    Chooser = std::make_unique<PanelChooser>(list);
  }
  return *Chooser;
}

void FillPanelList(HWND page, PanelPageState& state) {
  std::vector<std::string> items;
  SendNote(state.ChooserFor(Panels()).Fill(&items));
  if (items.empty()) return;  // no panels: the list stays empty
  HWND list = PanelListControl(page);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  for (const std::string& item : items) {
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }
}

void SelectMatchingPanel(HWND page, PanelPageState& state) {
  PanelChooser& chooser = state.ChooserFor(Panels());
  // No search while a chosen panel is being applied.
  chooser.PrepareSearch();
  const int item = chooser.SelectMatching(Config());
  if (item < 0) return;
  HWND list = PanelListControl(page);
  if (SendMessageA(list, CB_GETCURSEL, 0, 0) != item) SendMessageA(list, CB_SETCURSEL, item, 0);
}

void ApplyChosenPanel(HWND page, PanelPageState& state) {
  HWND list = PanelListControl(page);
  const LRESULT selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
  const int item = selected == CB_ERR ? -1 : static_cast<int>(selected);
  const PanelNote note =
      state.ChooserFor(Panels()).Apply(Config(), item, [page, &state, list, item] {
        RefreshPanelPage(page, state);
        SendMessageA(list, CB_SETCURSEL, item, 0);
      });
  SendNote(note);
}

}  // namespace qvd
