// The Diagnostics box and the protocol by which pages refuse an entry.
#include "ui/framework/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "export/line_ends.h"
#include "model/setting_entry.h"
#include "model/setting_ids.h"
#include "resource_ids.h"
#include "ui/framework/program.h"
#include "ui/framework/temp_buffer.h"

namespace qvd {

// The control whose entry was refused last, or 0. While it is set, WriteDiagnostics turns other
// sources away unless they pass DIAG_FORCE.
int PendingInputError = 0;
bool DiagnosticsHighlighted = false;
char LastDiagnosticsText[DiagnosticsTextSize] = "";

namespace {
// A message kept to be added below another source's next text; RetainedOwner is the source that
// wrote it.
char RetainedMessage[RetainedMessageSize] = "";
int RetainedOwner = 0;

void CopyText(char* target, std::size_t capacity, const char* text) {
  std::snprintf(target, capacity, "%s", text);
}

void AppendText(char* text, std::size_t capacity, const char* more) {
  const std::size_t used = std::strlen(text);
  if (used + 1 < capacity) std::snprintf(text + used, capacity - used, "%s", more);
}

}  // namespace

bool HasPendingInputError() { return PendingInputError != 0; }

// The box itself is not touched; with LastDiagnosticsText empty, the next text that is not empty
// is written to it.
void ResetDiagnostics() {
  PendingInputError = 0;
  RetainedMessage[0] = '\0';
  RetainedOwner = 0;
  DiagnosticsHighlighted = false;
  LastDiagnosticsText[0] = '\0';
}

std::size_t CheckPanelFileVersion(char* buffer, std::size_t capacity) {
  return Panels().CheckPanelFileVersion(buffer, capacity);
}

void WriteDiagnostics(int source, unsigned flags, const char* format, ...) {
  HWND box = MainWindow != nullptr ? GetDlgItem(MainWindow, IDC_DIAGNOSTICS) : nullptr;
  char* text = TempBuffer(DiagnosticsTextSize);
  if (box == nullptr || text == nullptr) return;
  if (PendingInputError != 0 && PendingInputError != source && (flags & DIAG_FORCE) == 0) return;
  PendingInputError = 0;

  if (format != nullptr && format[0] != '\0') {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, DiagnosticsTextSize, format, args);
    va_end(args);
  }
  // A source that writes again replaces its own kept message.
  if (RetainedOwner == source || (flags & DIAG_FORCE) != 0) {
    RetainedMessage[0] = '\0';
    RetainedOwner = 0;
  }
  if (std::strcmp(RetainedMessage, text) != 0) {
    // Measured before the kept message is appended, so that only the new part is kept in turn; an
    // old message is thus shown one last time and messages do not pile up.
    const std::size_t messageLength = std::strlen(text);
    AppendText(text, DiagnosticsTextSize, RetainedMessage);
    const bool keep =
        (flags & DIAG_KEEP) != 0 || ((flags & DIAG_UPDATE) != 0 && (flags & DIAG_TRANSIENT) == 0);
    if (keep) {
      const std::size_t kept =
          messageLength < RetainedMessageSize - 1 ? messageLength : RetainedMessageSize - 1;
      std::memcpy(RetainedMessage, text, kept);
      RetainedMessage[kept] = '\0';
      RetainedOwner = source;
    } else {
      RetainedMessage[0] = '\0';
      RetainedOwner = 0;
    }
  }

  DiagnosticsHighlighted = (flags & DIAG_ERROR) != 0;
  if (DiagnosticsHighlighted) MessageBeep(MB_ICONHAND);
  std::size_t used = std::strlen(text);
  const std::size_t errors = Config().CheckErrors(text + used, DiagnosticsTextSize - used);
  // The length is measured anew, since the returned values serve only as a test against zero.
  used += std::strlen(text + used);
  const std::size_t version = CheckPanelFileVersion(text + used, DiagnosticsTextSize - used);
  used += std::strlen(text + used);
  // Errors and the version check highlight the box without the beep; warnings do neither.
  if (errors != 0 || version != 0) DiagnosticsHighlighted = true;
  Config().CheckWarnings(text + used, DiagnosticsTextSize - used);
  used += std::strlen(text + used);
  if (used > 0 && text[used - 1] == '\n') text[--used] = '\0';

  // Unchanged text is not set again, but the box is still repainted below, as the highlight may
  // have changed.
  if (std::strcmp(text, LastDiagnosticsText) != 0) {
    CopyText(LastDiagnosticsText, sizeof LastDiagnosticsText, text);
    // Room for a carriage return before every line feed.
    char* shown = TempBuffer(2 * DiagnosticsTextSize);
    if (shown == nullptr) return;
    CopyText(shown, 2 * DiagnosticsTextSize, text);
    ConvertLineEnds(shown, 2 * DiagnosticsTextSize);
    SetWindowTextA(box, shown);
  }
  InvalidateRect(box, nullptr, TRUE);
}

void ReportInputError(HWND page, int control, bool withRange) {
  if (!AppActive) return;  // the user went to another program: keep the text
  ConfigContext& config = Config();
  const SettingId setting = config.GetControlSetting(static_cast<std::uint32_t>(control));
  HWND window = GetDlgItem(page, control);
  char* typed = TempBuffer(1024);
  if (typed == nullptr) return;
  GetWindowTextA(window, typed, 1024);

  // Cleared first, or another control's refused entry would turn this message away; set again
  // after the call because WriteDiagnostics clears it.
  PendingInputError = 0;
  WriteDiagnostics(control, DIAG_ERROR, "%s",
                   EntryErrorLine(config, setting, typed, withRange).c_str());
  PendingInputError = control;
  if (window == nullptr) return;
  // Posted, so the focus moves back only after the message now being handled is done; TRUE says
  // that the first parameter is a window handle.
  PostMessageA(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(window), TRUE);

  const char* current = nullptr;
  char megahertz[32];
  if (setting == setting::ClkiFrequency) {
    // Entered in MHz, kept in Hz: the entry gets back the MHz it stood for.
    const std::uint32_t hz = config.GetSetting(setting);
    // 14318180 Hz gives 14318180 / 1000000 = 14 and 14318 % 1000 = 318, so "14.318"; what is below
    // 1 kHz is dropped.
    std::snprintf(megahertz, sizeof megahertz, "%u.%03u", static_cast<unsigned>(hz / 1000000),
                  static_cast<unsigned>(hz / 1000 % 1000));
    current = megahertz;
  } else {
    current = config.GetSettingText(setting);
  }
  // The whole text is selected, so the next typing replaces it; controls of other classes keep
  // their text.
  if (HasWindowClass(window, "COMBOBOX")) {
    SetWindowTextA(window, current);
    SendMessageA(window, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  } else if (HasWindowClass(window, "EDIT")) {
    SetWindowTextA(window, current);
    SendMessageA(window, EM_SETSEL, 0, -1);
  }
}

// Only the control that was refused can lift the refusal here; the write without a message then
// leaves its text out of the box.
void AcceptInput(HWND, int control) {
  if (AppActive && PendingInputError == control) {
    // Needed before the call, as WriteDiagnostics returns without clearing it when there is no
    // box.
    PendingInputError = 0;
    WriteDiagnostics(control, DIAG_UPDATE, nullptr);
  }
}

}  // namespace qvd
