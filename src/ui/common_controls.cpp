/*
 * Finds out which version of the common controls library is installed and, when asked, offers to
 * replace it with the update carried in the program's resources. OfferCommonControlsUpdate shows
 * the versions, and after a Yes it locates the resource and hands its bytes to
 * WriteAndStartUpdater, which writes and runs them from the temporary folder. The version comes
 * from the library itself unless a query function has been set.
 */
#include "resource_ids.h"
#include "ui/common_controls.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include "ui/app_state.h"
#include "ui/page_framework.h"

namespace qvd {

namespace {
constexpr char UpdaterFileName[] = "50ComUpd.EXE";
CommonControlsVersionQuery VersionQuery = nullptr;

// Writes the updater into the temporary folder and starts it.
bool WriteAndStartUpdater(const void* bytes, DWORD length) {
  char path[MAX_PATH + 16] = "";
  const DWORD folder = GetTempPathA(MAX_PATH, path);
  // GetTempPathA gives 0 on failure and the needed size when the buffer is too small. The emptied
  // path then leaves the bare file name, which means the current folder.
  if (folder == 0 || folder >= MAX_PATH) path[0] = '\0';
  lstrcatA(path, UpdaterFileName);
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  bool wrote = false;
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    // A short write counts as a failure, so a truncated updater is not started.
    wrote = WriteFile(file, bytes, length, &written, nullptr) && written == length;
    CloseHandle(file);
  }
  if (!wrote) {
    ShowMessage(nullptr, MB_OK | MB_ICONWARNING, "Failed to create file %s", path);
    return false;
  }
  // The default verb: an executable runs.
  const auto started = reinterpret_cast<INT_PTR>(
      ShellExecuteA(nullptr, nullptr, path, nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteA reports success with a value above 32.
  if (started <= 32) {
    ShowMessage(nullptr, MB_OK | MB_ICONWARNING, "Failed to %s file %s", "execute", path);
    return false;
  }
  return true;
}
}  // namespace

void SetCommonControlsVersionQuery(CommonControlsVersionQuery query) { VersionQuery = query; }

std::uint32_t ReadInstalledCommonControlsVersion() {
  HMODULE library = LoadLibraryA("COMCTL32.DLL");
  if (library == nullptr) return UnknownCommonControls;
  std::uint32_t version = UnknownCommonControls;
  const auto get = reinterpret_cast<DLLGETVERSIONPROC>(
      reinterpret_cast<void*>(GetProcAddress(library, "DllGetVersion")));
  if (get != nullptr) {
    DLLVERSIONINFO info = {};
    info.cbSize = 20;
    // Packs the version as major * 256 + minor: 4.71 becomes 4 * 256 + 71 = 1095.
    // OfferCommonControlsUpdate unpacks it the same way.
    if (get(&info) >= 0) version = info.dwMajorVersion * 256 + info.dwMinorVersion;
  }
  FreeLibrary(library);
  return version;
}

std::uint32_t GetCommonControlsVersion() {
  return VersionQuery != nullptr ? VersionQuery() : ReadInstalledCommonControlsVersion();
}

// True means the updater was started. A No, a missing resource and a failed write or start all
// give false.
bool OfferCommonControlsUpdate() {
  const std::uint32_t version = GetCommonControlsVersion();
  const int answer = ShowMessage(
      nullptr, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
      "This program requires version %u.%02u (or greater) common controls.\n"
      "Your system is using version %u.%02u common controls.\n\n"
      "Do you want to exit this program and update to version 5.80 common controls?",
      4u, 71u, (version / 256) & 0xFFu, version % 256);
  if (answer != IDYES) return false;
  HRSRC found = FindResourceA(AppInstance, MAKEINTRESOURCEA(IDR_COMCTL_UPDATE), RT_QVD_BINARY);
  HGLOBAL loaded = found != nullptr ? LoadResource(AppInstance, found) : nullptr;
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) {
    ShowMessage(nullptr, MB_OK | MB_ICONERROR, "Unable to update common controls.");
    return false;
  }
  return WriteAndStartUpdater(bytes, SizeofResource(AppInstance, found));
}

}  // namespace qvd
