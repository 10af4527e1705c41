#include "ui/framework/program.h"

#include <cstdio>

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
constexpr char RevisionText[] = " $Revision: 10 $";
}  // namespace

ConfigContext& Config() { return *RunConfig; }
void SetConfig(ConfigContext* context) { RunConfig = context; }

PanelList& Panels() {
  // Without a list of its own (tests), the program runs with an empty one.
  static PanelList none;
  return RunPanels != nullptr ? *RunPanels : none;
}
void SetPanels(PanelList* panels) { RunPanels = panels; }

namespace {
class PanelErrorBoxes : public PanelReporter {
 public:
  void ShowError(const char* text) override {
    ShowMessage(nullptr, MB_OK | MB_ICONERROR, "%s", text);
  }
};
}  // namespace

void LoadPanels(PanelList& panels) {
  PanelErrorBoxes reporter;
  panels.LoadPanelFile(reporter);
}

bool HasWindowClass(HWND window, const char* name) {
  char cls[32] = "";
  GetClassNameA(window, cls, sizeof cls);
  return lstrcmpiA(cls, name) == 0;
}

const char* GetProgramName() {
  static char name[32];
  if (name[0] == '\0') std::snprintf(name, sizeof name, "%sCFG", ControllerNumber);
  return name;
}

int ParseBuildNumber(const char* revision) {
  const char* colon = revision;
  while (*colon != '\0' && *colon != ':') ++colon;
  if (*colon != ':') return 0;
  const char* p = colon + 1;
  while (*p == ' ') ++p;
  int number = 0;
  while (*p >= '0' && *p <= '9') number = number * 10 + (*p++ - '0');
  return number;
}

int GetBuildNumber() { return ParseBuildNumber(RevisionText); }

}  // namespace qvd
