// The Export dialog (304), its Export As dialog extended by template 305 with
// Preview and Options, the WinCE options dialog (306), and the GUI's way of
// writing an export: to the chosen file, or to the temporary folder and then
// opened for a preview. Win32 only.
#pragma once

#include <windows.h>

#include <cstddef>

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
bool ExportFile(ExportKind kind, const char* path);

// Writes length bytes to path; with path nullptr, to the temporary folder
// under temporaryName ("%s" becomes the controller number) and then opens
// that file: in the text viewer with view, else with the shell's default
// verb (a program runs). True only when written and, for the temporary
// file, opened. "Failed to create file %s" / "Failed to %s file %s".
bool WriteOutputFile(const char* path, const char* temporaryName, const char* bytes,
                     std::size_t length, bool view);

// How a written temporary file is opened: file with parameters (nullptr for
// none), the shell's answer (above 32 means started). Replaceable so that
// the opening can be watched; nullptr restores the shell.
using ShellOpener = INT_PTR (*)(const char* file, const char* parameters);
void SetShellOpener(ShellOpener opener);

}  // namespace qvd
