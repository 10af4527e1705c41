// Program-wide handles and services of the Windows program: the run's
// configuration and panels, the module handle, the windows every part of the
// program reaches (the main window, the page shown, the tooltip window) and
// the program's name and build. One instance each, for the whole run; the
// application sets them, the framework and the windows read them.
#pragma once

#include <windows.h>

#include "model/build_number.h"
#include "model/config_context.h"
#include "panels/panel_list.h"

namespace qvd {

extern HINSTANCE AppInstance;  // every resource is loaded from here
extern HWND MainWindow;        // IDD_MAIN, none until created
extern HWND CurrentPage;       // the tab page shown, none between pages
extern HWND TooltipWindow;     // the one tooltip window
extern bool TooltipsEnabled;   // "Enable &ToolTips"
extern bool AppActive;         // whether this program is the active one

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
// The number after the colon of the revision text: 10 (BuildNumber).
int GetBuildNumber();

}  // namespace qvd
