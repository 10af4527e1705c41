// The writer's Win32 edge: the temporary folder and opening what was written.
#include "ui/framework/output_file.h"

#include <shellapi.h>

#include <string>

#include "export/export_file.h"
#include "model/config_context.h"
#include "ui/framework/message_box.h"

namespace qvd {
namespace {

constexpr char TextViewer[] = "notepad.exe";

INT_PTR OpenWithShell(const char* file, const char* parameters) {
  return reinterpret_cast<INT_PTR>(
      ShellExecuteA(nullptr, nullptr, file, parameters, nullptr, SW_SHOWNORMAL));
}

ShellOpener Opener = OpenWithShell;

// The temporary folder as the system gives it (with its backslash) and the
// name with its one "%s" filled with the controller number.
std::string TemporaryPath(const char* name) {
  std::string path(MAX_PATH + 1, '\0');
  DWORD length = GetTempPathA(static_cast<DWORD>(path.size()), path.data());
  if (length > path.size()) {
    path.assign(length, '\0');
    length = GetTempPathA(length, path.data());
  }
  path.resize(length < path.size() ? length : 0);
  for (const char* p = name; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      path += ControllerNumber;
      ++p;
    } else {
      path += *p;
    }
  }
  return path;
}

}  // namespace

void SetShellOpener(ShellOpener opener) { Opener = opener != nullptr ? opener : OpenWithShell; }

bool WriteOutputFile(const char* path, const char* temporaryName, const char* bytes,
                     std::size_t length, bool view) {
  MessageBoxReporter reporter;
  if (path != nullptr) return WriteBytesToFile(path, bytes, length, reporter);
  const std::string temporary = TemporaryPath(temporaryName);
  if (!WriteBytesToFile(temporary.c_str(), bytes, length, reporter)) return false;
  const INT_PTR answer =
      view ? Opener(TextViewer, temporary.c_str()) : Opener(temporary.c_str(), nullptr);
  if (answer > 32) return true;
  ShowMessage(nullptr, MB_OK | MB_ICONWARNING, "Failed to %s file %s", view ? "preview" : "execute",
              temporary.c_str());
  return false;
}

}  // namespace qvd
