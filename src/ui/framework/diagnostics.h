// The Diagnostics box of the main window and the protocol by which a page
// refuses an entry: the refused control keeps the focus, and the box says
// why, until the entry is accepted or another message is forced in.
#pragma once

#include <windows.h>

#include <cstddef>

namespace qvd {

constexpr unsigned DIAG_ERROR = 1;
constexpr unsigned DIAG_UPDATE = 2;
constexpr unsigned DIAG_KEEP = 4;
constexpr unsigned DIAG_TRANSIENT = 8;
constexpr unsigned DIAG_FORCE = 16;

constexpr int DiagnosticsTextSize = 4096;
constexpr int RetainedMessageSize = 256;
// The marker the main window sets while it closes: no control has this id.
constexpr int ClosingMarker = 8;

extern int PendingInputError;
extern bool DiagnosticsHighlighted;
extern char LastDiagnosticsText[DiagnosticsTextSize];

void WriteDiagnostics(int source, unsigned flags, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void ReportInputError(HWND page, int control, bool withRange);
void AcceptInput(HWND page, int control);
bool HasPendingInputError();
// Forgets the retained message, the pending error and the last box text
// (a new main window starts from nothing).
void ResetDiagnostics();
// The version error of the panel definition file, if any.
std::size_t CheckPanelFileVersion(char* buffer, std::size_t capacity);

}  // namespace qvd
