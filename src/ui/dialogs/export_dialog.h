// The Export dialog (IDD_EXPORT), its Export As dialog extended by template
// IDD_EXPORT_SAVEAS_CHILD with Preview and Options, the WinCE options dialog
// (IDD_WINCE_OPTIONS), and the GUI's way of writing an export: to the chosen
// file, or to the temporary folder and then opened for a preview
// (WriteOutputFile of ui/framework/output_file.h).
#pragma once

#include <windows.h>

#include "export/export_file.h"

namespace qvd {

// The WinCE mode number of the run: 0 at start, 0 to 1000, changed only by
// the WinCE options dialog.
extern unsigned WinCeModeNumber;

// Runs the Export dialog modally; when a kind is chosen the dialog closes and
// the Export As dialog, owned by owner, asks for the file.
void ShowExportDialog(HWND owner);

// Composes kind from the run's configuration (kind 2 with WinCeModeNumber),
// converts its line ends and writes it with WriteOutputFile: to path, or
// with path nullptr as a preview. Failures are shown in warning boxes.
bool ExportOrPreview(ExportKind kind, const char* path);

}  // namespace qvd
