// The tab pages and what they share: the page and control tables, page
// switching, tooltips, the Diagnostics box, input checking, the two field
// readers, the TempBuffer ring, the program's message box and file chooser.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <cstdint>

#include "model/setting_table.h"

namespace qvd {

// --- Tables -----------------------------------------------------------------
struct PageDesc {
  const char* Caption;
  int Template;
  DLGPROC Procedure;
  const char* TipText;
};
constexpr int PageCount = 6;
extern const PageDesc PageTable[PageCount];

struct ControlDesc {
  SettingId Setting;      // 0: the row carries a fixed tip text
  std::uint32_t First;
  std::uint32_t Last;     // 0 when the row covers one control
  const char* TipText;    // rows without a setting; may contain "%s"
};
constexpr int ControlCount = 46;
extern const ControlDesc ControlTable[ControlCount];
// The first row covering the control, or nullptr.
const ControlDesc* FindControlRow(std::uint32_t control);
// Rows 1 to 26 to ConfigContext::SetSettingControls.
void BindSettingControls();

// Tip text of the predefined-panel list (control 1530), filled at start-up.
constexpr std::size_t PanelListTipSize = 1024;
extern char PanelListTip[PanelListTipSize];

// --- Pages ------------------------------------------------------------------
extern HWND CurrentPage;
HWND CreateTabs(HWND main);
void ShowPage(int index);
void DestroyPage();

// --- Tooltips ---------------------------------------------------------------
HWND CreateTooltipWindow(HWND owner);
void SetTooltipDelay(HWND tooltip, int milliseconds);
// EnumChildWindows step: lParam non-zero adds the tools, zero removes them.
BOOL CALLBACK AddControlTips(HWND control, LPARAM add);
// Answers a tooltip text request (TTN_NEEDTEXT).
void GetTipText(NMTTDISPINFOA* request);

// --- Diagnostics and input checking -----------------------------------------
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

bool ReadHexField(HWND page, int control, std::uint32_t* value);
bool ReadDecimalField(HWND page, int control, std::uint32_t* integer,
                      std::uint32_t* thousandths);
// The text rules of the two readers, on a text of at most 39 characters.
bool ParseHexText(const char* text, std::uint32_t* value);
bool ParseDecimalText(const char* text, std::uint32_t* integer,
                      std::uint32_t* thousandths);

// --- Shared services --------------------------------------------------------
constexpr int TempBufferCount = 24;
constexpr std::size_t TempBufferMinimum = 1024;
char* TempBuffer(std::size_t size = TempBufferMinimum);
std::size_t TempBufferSize(const char* buffer);
void FreeTempBuffers();

int ShowMessage(HWND owner, UINT type, const char* format, ...);

// The text with every "%s" replaced by the controller number, in a
// 4096-byte TempBuffer (cut at its end).
const char* FillControllerNumber(const char* text);

// ChooseFile options.
constexpr unsigned CF_OPEN = 0x01;
constexpr unsigned CF_KEEPNAME = 0x04;
constexpr unsigned CF_ASKOVERWRITE = 0x08;
constexpr unsigned CF_UPPERCASE = 0x10;
constexpr unsigned CF_MUSTEXIST = 0x20;
bool ChooseFile(HWND owner, char* path, int capacity, int filterIndex,
                const char* title, const char* filters, const char* defaultExtension,
                unsigned options);

}  // namespace qvd
