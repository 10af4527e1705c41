/*
 * Reads the version of the installed COMCTL32.DLL as one packed number and, if the user agrees,
 * starts an updater carried as a resource. The version comes through a query that can be replaced,
 * so the offer shows whatever that query reports.
 */
#include "resource_ids.h"
#include "ui/framework/common_controls.h"

#include <windows.h>
#include <shlwapi.h>

#include "ui/framework/message_box.h"
#include "ui/framework/output_file.h"
#include "ui/framework/program.h"

namespace qvd {

namespace {
constexpr char UpdaterFileName[] = "50ComUpd.EXE";
CommonControlsVersionQuery VersionQuery = nullptr;
}  // namespace

void SetCommonControlsVersionQuery(CommonControlsVersionQuery query) { VersionQuery = query; }

// Without the library, its DllGetVersion or a successful call the result is UnknownCommonControls,
// 4.00 or 1024, which lies below the required 4.71, 4 * 256 + 71 = 1095.
std::uint32_t ReadInstalledCommonControlsVersion() {
  HMODULE library = LoadLibraryA("COMCTL32.DLL");
  if (library == nullptr) return UnknownCommonControls;
  std::uint32_t version = UnknownCommonControls;
  const auto get = reinterpret_cast<DLLGETVERSIONPROC>(
      reinterpret_cast<void*>(GetProcAddress(library, "DllGetVersion")));
  if (get != nullptr) {
    DLLVERSIONINFO info = {};
    // The size of the plain structure, five DWORDs; DllGetVersion needs it set before the call.
    info.cbSize = 20;
    if (get(&info) >= 0) version = info.dwMajorVersion * 256 + info.dwMinorVersion;
  }
  FreeLibrary(library);
  return version;
}

std::uint32_t GetCommonControlsVersion() {
  return VersionQuery != nullptr ? VersionQuery() : ReadInstalledCommonControlsVersion();
}

bool OfferCommonControlsUpdate() {
  const std::uint32_t version = GetCommonControlsVersion();
  // A packed 1360 is taken apart as 1360 / 256 = 5 and 1360 % 256 = 80, shown as 5.80. No is the
  // default button, so Enter alone does not leave the program.
  const int answer =
      ShowMessage(nullptr, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                  "This program requires version %u.%02u (or greater) common controls.\n"
                  "Your system is using version %u.%02u common controls.\n\n"
                  "Do you want to exit this program and update to version 5.80 common controls?",
                  4u, 71u, (version / 256) & 0xFFu, version % 256);
  if (answer != IDYES) return false;
  // Each step passes a null on, so the one test of bytes covers all three, and found is valid at
  // SizeofResource.
  HRSRC found = FindResourceA(AppInstance, MAKEINTRESOURCEA(IDR_COMCTL_UPDATE), RT_QVD_BINARY);
  HGLOBAL loaded = found != nullptr ? LoadResource(AppInstance, found) : nullptr;
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) {
    ShowMessage(nullptr, MB_OK | MB_ICONERROR, "Unable to update common controls.");
    return false;
  }
  // Written to the temporary folder and started there by the shell.
  return WriteOutputFile(nullptr, UpdaterFileName, static_cast<const char*>(bytes),
                         SizeofResource(AppInstance, found), false);
}

}  // namespace qvd
