// Program-wide state of the main window and the services every window uses:
// the run's configuration, the module handle, the window handles, the file
// being edited and the tooltip switches. One instance each, for the whole run.
#pragma once

#include <windows.h>

#include "model/config_context.h"
#include "panels/panel_list.h"

namespace qvd {

constexpr int CurrentFileSize = 260;

extern HINSTANCE AppInstance;      // every resource is loaded from here
extern HWND MainWindow;            // dialog 101, none until created
extern HWND TabControl;            // control 1101 of the main window
extern HWND TooltipWindow;         // the one tooltip window
extern char CurrentFile[CurrentFileSize];  // empty while no image is open
extern bool TooltipsEnabled;       // "Enable &ToolTips"
extern int TooltipDelayIndex;      // index into TooltipDelays
extern bool AppActive;             // whether this program is the active one

// The configuration being edited; set by the program entry (or a test)
// before any window is created.
ConfigContext& Config();
void SetConfig(ConfigContext* context);

// Whether the window's class is name (compared ignoring case).
bool HasWindowClass(HWND window, const char* name);

// The predefined panels, read at start-up; set with the configuration.
PanelList& Panels();
void SetPanels(PanelList* panels);
// Reads the panel definition file beside the program; its errors come in
// boxes with no owner (no window exists yet).
void LoadPanels(PanelList& panels);

// "62811CFG": the title of every message box.
const char* GetProgramName();
// The number after the colon of the revision text: 10.
int GetBuildNumber();
// Parses a revision text such as " $Revision: 10 $"; 0 without a colon.
int ParseBuildNumber(const char* revision);

}  // namespace qvd
