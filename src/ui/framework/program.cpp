#include "ui/framework/program.h"

#include <cstdio>

#include "model/ascii_text.h"
#include "ui/framework/message_box.h"

namespace qvd {

HINSTANCE AppInstance = nullptr;
HWND MainWindow = nullptr;
HWND CurrentPage = nullptr;
HWND TooltipWindow = nullptr;
bool TooltipsEnabled = false;
bool AppActive = false;

namespace {
ConfigContext* RunConfig = nullptr;
PanelList* RunPanels = nullptr;
}  // namespace

// There is no fallback as in Panels: SetConfig must have run with a real object first.
ConfigContext& Config() { return *RunConfig; }
void SetConfig(ConfigContext* context) { RunConfig = context; }

PanelList& Panels() {
  // Without a list of its own (tests), the program runs with an empty one.
  static PanelList none;
  return RunPanels != nullptr ? *RunPanels : none;
}
void SetPanels(PanelList* panels) { RunPanels = panels; }

void LoadPanels(PanelList& panels) {
  MessageBoxReporter reporter;
  panels.LoadPanelFile(reporter);
}

bool HasWindowClass(HWND window, const char* name) {
  char cls[32] = "";
  GetClassNameA(window, cls, sizeof cls);
  return EqualIgnoringCase(cls, name);
}

const char* GetProgramName() {
  static char name[32];
  // Built on the first call and kept, so a later change of ControllerNumber does not alter the
  // name.
  if (name[0] == '\0') std::snprintf(name, sizeof name, "%sCFG", ControllerNumber);
  return name;
}

int GetBuildNumber() { return BuildNumber; }

}  // namespace qvd
