// The file chooser: the system's Open and Save As dialogs.
#include "ui/framework/file_chooser.h"

#include <commdlg.h>

#include "ui/framework/program.h"

namespace qvd {

// False covers both a cancelled dialog and one that failed. filters is a list of pairs of strings
// closed by an empty string, and filterIndex counts those pairs from 1.
bool ChooseFile(HWND owner, char* path, int capacity, int filterIndex, const char* title,
                const char* filters, const char* defaultExtension, unsigned options) {
  // The system shows what path holds as the proposed name, so without CF_KEEPNAME it has to be
  // emptied first; with it, path must already be a terminated string.
  if ((options & CF_KEEPNAME) == 0 && capacity > 0) path[0] = '\0';
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.hInstance = AppInstance;
  dialog.lpstrFilter = filters;
  dialog.nFilterIndex = static_cast<DWORD>(filterIndex);
  dialog.lpstrFile = path;
  dialog.nMaxFile = static_cast<DWORD>(capacity);
  dialog.lpstrTitle = title;
  dialog.lpstrDefExt = defaultExtension;
  dialog.Flags = OFN_HIDEREADONLY | OFN_EXPLORER;
  if (options & CF_ASKOVERWRITE) dialog.Flags |= OFN_OVERWRITEPROMPT;
  if (options & CF_MUSTEXIST) dialog.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  const BOOL chosen = (options & CF_OPEN) ? GetOpenFileNameA(&dialog) : GetSaveFileNameA(&dialog);
  if (chosen && (options & CF_UPPERCASE)) CharUpperA(path);
  return chosen != FALSE;
}

}  // namespace qvd
