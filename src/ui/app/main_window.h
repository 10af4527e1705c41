// The main window (IDD_MAIN): its state, class, creation, title, menu and
// commands.
#pragma once

#include <windows.h>

#include <string>

namespace qvd {

struct PageStates;

constexpr int CurrentFileSize = 260;

extern HWND TabControl;                    // IDC_TABS of the main window
extern char CurrentFile[CurrentFileSize];  // empty while no image is open
extern int TooltipDelayIndex;              // index into TooltipDelays

// The tooltip delays of the Help menu, in menu order.
struct TooltipDelay {
  int Command;
  const char* Text;
  int Milliseconds;
};
constexpr int TooltipDelayCount = 6;
extern const TooltipDelay TooltipDelays[TooltipDelayCount];

// The operations the main window's commands call: the program's own by
// default; a test may put others in to watch them. An empty entry makes its
// command do nothing.
struct MainWindowActions {
  // Loads the configuration from the image at path; reports its own failures.
  bool (*OpenFile)(const char* path);
  // Writes the configuration into current, or into a copy at copy.
  bool (*SaveFile)(const char* current, const char* copy);
  // Configure Multiple with a list of paths (each ends in a zero byte, the
  // list in one more) or nullptr.
  void (*ConfigureMultiple)(HWND owner, const char* paths);
  void (*Export)(HWND owner);
};
extern MainWindowActions Actions;

// The maker's web site, opened by "QTX on the &Web".
extern const char MakerWebSite[];

// Open after the chooser: load path, make it CurrentFile, rebuild the page
// and the Diagnostics box. False (nothing changed) when it could not be loaded.
bool OpenImageFile(const char* path);
// Save: write into CurrentFile; a failure empties CurrentFile.
bool SaveCurrentFile();
// Save As after the chooser: write into a copy at path, which becomes CurrentFile.
bool SaveCurrentFileAs(const char* path);

bool RegisterMainClass();
// The main window, shown with the first page; its pages work on states,
// which must outlive the window.
bool CreateMainWindow(int showCommand, PageStates& states);
// The states of the main window's pages; nullptr while there is no window.
PageStates* MainPageStates();
void SetMainTitle(HWND window);

// The image named on the program's command line (the whole line, as
// GetCommandLineA gives it): what follows the program's own name, up to the
// closing quote when it starts with one, else the rest of the line without
// the blanks around it, so that a path with blanks is taken quoted or not.
// Empty when nothing follows the program's name.
std::string CommandLineImage(const char* commandLine);

// Opens the image named at start-up as Open does a chosen file, by its full
// path (a relative name is taken from the current folder); a name that is too
// long for CurrentFile is refused in the same box as any other file that
// cannot be opened.
bool OpenNamedImage(const char* path);

// The whole run after the configuration exists: common-controls check,
// main window with the pages' states of the run, message loop, clean-up.
// A non-empty image is opened with OpenNamedImage once the main window is
// shown and painted. Returns the exit code.
int RunProgram(HINSTANCE instance, int showCommand, const char* image = nullptr);

}  // namespace qvd
