// The program's message box: the program's name as its title, centred on
// the main window and owned by it while there is one.
#pragma once

#include <windows.h>

#include "model/reporter.h"

namespace qvd {

int ShowMessage(HWND owner, UINT type, const char* format, ...);

// Every report in a box of its own with no owner: the warning icon for a
// warning, the error icon for an error.
class MessageBoxReporter : public Reporter {
 public:
  void Report(Kind kind, const char* text) override;
};

}  // namespace qvd
