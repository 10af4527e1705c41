// The Panel page's predefined-panel list: fill, search and apply.
#include "panels/panel_chooser.h"

#include <cstdio>

#include "model/config_context.h"

namespace qvd {

// Keeps the list's selection in step with the configuration. Fill supplies the item texts,
// SelectMatching finds the item for the current settings, and Apply writes a chosen panel. Rematch
// and Guard tie them together: a search runs only while Rematch is set, and Apply holds Guard
// false while settings change.
PanelNote PanelChooser::Fill(std::vector<std::string>* items) {
  PanelNote note;
  if (Panels.PanelDebugMode() && !DebugNoteShown) {
    char text[128];
    std::snprintf(
        text, sizeof text,
        "Loaded DEBUG.DEF file.  Note that panels prefixed with ** shouldn't work with %s.\n",
        ControllerNumber);
    note = {PanelNoteKind::Kept, text};
    DebugNoteShown = true;
  }
  if (items) {
    items->clear();
    if (Panels.Count() > 0) {
      for (std::size_t i = 0; i < Panels.Count(); ++i) {
        const PanelDef& entry = Panels.Entry(i);
        items->push_back(entry.Disqualified ? "**" + entry.Name : entry.Name);
      }
      items->push_back(CustomPanelItem);
    }
  }
  return note;
}

int PanelChooser::SelectMatching(ConfigContext& ctx) {
  if (!Rematch || Panels.Count() == 0) return -1;
  const int found = FindMatchingPanel(Panels, ctx, Selected);
  // Count() is the index of "Custom panel", which Fill adds after the panels: with three panels it
  // is item 3.
  if (found < 0) {
    Selected = -1;  // rematchNeeded stays set
    return static_cast<int>(Panels.Count());
  }
  Selected = found;
  Rematch = false;
  return found;
}

PanelNote PanelChooser::Apply(ConfigContext& ctx, int item,
                              const std::function<void()>& refreshPage) {
  const int count = static_cast<int>(Panels.Count());
  if (count == 0) return {};  // an empty list offers nothing to choose
  // "Custom panel", or no panel selected: only the list's note is cleared.
  if (item < 0 || item >= count) return {PanelNoteKind::Passing, ""};

  Selected = item;
  Rematch = false;
  const PanelDef& entry = Panels.Entry(static_cast<std::size_t>(item));
  if (entry.Disqualified) return {PanelNoteKind::Error, entry.Reason};

  // If refreshPage leads to PrepareSearch, Rematch becomes false and SelectMatching returns -1, so
  // the user's choice stays selected even when the pixel clock does not match.
  Guard = false;
  char message[64];
  ApplyPanel(ctx, entry, message, sizeof message);
  if (refreshPage) refreshPage();
  Guard = true;
  return {PanelNoteKind::Passing, message};
}

}  // namespace qvd
