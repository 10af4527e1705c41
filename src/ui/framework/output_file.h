// The Win32 edge of writing a file out: to the chosen path, or to the
// temporary folder and then opened (a preview, a program to start).
// Failures are shown in warning boxes.
#pragma once

#include <windows.h>

#include <cstddef>

namespace qvd {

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
