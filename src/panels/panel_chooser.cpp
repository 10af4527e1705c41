// The Panel page's predefined-panel list: fill, search and apply.
#include "panels/panel_chooser.h"

#include <cstdio>

#include "model/config_context.h"

namespace qvd {

PanelNote PanelChooser::Fill(std::vector<std::string>* items) {
  PanelNote note;
  if (list_.PanelDebugMode() && !debug_note_shown_) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "Loaded DEBUG.DEF file.  Note that panels prefixed with ** shouldn't work with %s.\n",
                  ControllerNumber);
    note = {PanelNoteKind::Kept, text};
    debug_note_shown_ = true;
  }
  if (items) {
    items->clear();
    if (list_.Count() > 0) {
      for (std::size_t i = 0; i < list_.Count(); ++i) {
        const PanelDef& entry = list_.Entry(i);
        items->push_back(entry.disqualified ? "**" + entry.name : entry.name);
      }
      items->push_back(CustomPanelItem);
    }
  }
  return note;
}

int PanelChooser::SelectMatching(ConfigContext& ctx) {
  if (!rematch_needed_ || list_.Count() == 0) return -1;
  const int found = FindMatchingPanel(list_, ctx, selected_panel_);
  if (found < 0) {
    selected_panel_ = -1;  // rematchNeeded stays set
    return static_cast<int>(list_.Count());
  }
  selected_panel_ = found;
  rematch_needed_ = false;
  return found;
}

PanelNote PanelChooser::Apply(ConfigContext& ctx, int item,
                              const std::function<void()>& refresh_page) {
  const int count = static_cast<int>(list_.Count());
  if (count == 0) return {};  // an empty list offers nothing to choose
  // "Custom panel", or no panel selected: only the list's note is cleared.
  if (item < 0 || item >= count) return {PanelNoteKind::Passing, ""};

  selected_panel_ = item;
  rematch_needed_ = false;
  const PanelDef& entry = list_.Entry(static_cast<std::size_t>(item));
  if (entry.disqualified) return {PanelNoteKind::Error, entry.reason};

  apply_guard_ = false;
  char message[64];
  ApplyPanel(ctx, entry, message, sizeof message);
  if (refresh_page) refresh_page();
  apply_guard_ = true;
  return {PanelNoteKind::Passing, message};
}

}  // namespace qvd
