// The predefined-panel list of the Panel page without its control: which
// items it holds, which panel it selects for the configuration and what
// choosing one does. One chooser lives for the whole run, so the panel last
// chosen or found and the debug note's "shown once" survive page switches.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "panels/panel_list.h"

namespace qvd {

class ConfigContext;

// The last item of the list, after the panels.
inline constexpr char CustomPanelItem[] = "Custom panel";

// What the Panel page sends to the Diagnostics box on behalf of the list.
enum class PanelNoteKind {
  None,     // nothing to send
  Kept,     // shown and kept for the list until its note is replaced (DIAG_KEEP)
  Passing,  // shown, not kept (DIAG_UPDATE | DIAG_TRANSIENT); an empty one
            // still replaces the passing text and clears the list's kept note
  Error,    // error line with the error beep, not kept (DIAG_ERROR)
};

struct PanelNote {
  PanelNoteKind Kind = PanelNoteKind::None;
  std::string Text;
};

class PanelChooser {
 public:
  explicit PanelChooser(const PanelList& list) : Panels(list) {}

  // Filling the list when the page is created. items receives the texts in
  // item order: each panel's name ("**" before a disqualified one's), then
  // "Custom panel"; nothing when there are no panels. The returned note is
  // the debug-mode note, given once per run (also with no panels).
  PanelNote Fill(std::vector<std::string>* items);

  // Before each search the page copies applyGuard into rematchNeeded, so
  // no search runs while a chosen panel is being applied.
  void PrepareSearch() { Rematch = Guard; }

  // The search: the item to select (a panel's index, or the index of
  // "Custom panel" when none matches), or -1 when no search ran (not
  // needed, or no panels).
  int SelectMatching(ConfigContext& ctx);

  // Applying item (-1: no selection). refreshPage runs after the panel is
  // written and before the note is due, while applyGuard is false: the page
  // sets its controls from the configuration and selects item again.
  PanelNote Apply(ConfigContext& ctx, int item, const std::function<void()>& refreshPage);

  int SelectedPanel() const { return Selected; }
  bool RematchNeeded() const { return Rematch; }
  bool ApplyGuard() const { return Guard; }

 private:
  const PanelList& Panels;
  int Selected = -1;
  bool Rematch = true;
  bool Guard = true;
  bool DebugNoteShown = false;
};

}  // namespace qvd
