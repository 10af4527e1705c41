#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imagefiles/file_system.h"
#include "imagefiles/wide_names_win32.h"
#include "serve/browser.h"
#include "serve/random.h"

namespace qvd::serve {

namespace {

// Tries at a new random name before the temp folder is given up on.
constexpr int NameTries = 8;
// How long the shell may take to hand the file to the browser.
constexpr DWORD StartTime = 30000;

// The system's text for the last error, as the file layer gives it, on one
// line.
std::string LastErrorText() {
  const DWORD code = ::GetLastError();
  char text[512];
  SystemFileSystem().ErrorText(code, text, sizeof text);
  std::string line(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
    line.pop_back();
  return line;
}

// folder in the program's code page, as the other rooms name files; false
// when a character of it has no place there. (A code page of UTF-8 has a
// place for every one, and its conversion takes neither the flag nor the
// question.)
bool InCodePage(const std::wstring& folder, std::string* narrow) {
  const bool utf8 = ::GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL lost = FALSE;
  const int n = ::WideCharToMultiByte(CP_ACP, flags, folder.c_str(), -1, nullptr, 0, nullptr,
                                      utf8 ? nullptr : &lost);
  if (n <= 0 || lost) return false;
  narrow->assign(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, flags, folder.c_str(), -1, narrow->data(), n, nullptr, nullptr);
  narrow->resize(static_cast<std::size_t>(n) - 1);
  return true;
}

// The user's temp folder, ending in a backslash, wide and in the program's
// code page (its short name where the long one has a character the code
// page lacks).
bool TempFolder(std::wstring* wide, std::string* narrow) {
  DWORD size = MAX_PATH + 1;
  for (;;) {
    wide->assign(size, L'\0');
    const DWORD n = ::GetTempPathW(size, wide->data());
    if (n == 0) return false;
    if (n < size) {
      wide->resize(n);
      break;
    }
    size = n;
  }
  if (InCodePage(*wide, narrow)) return true;
  std::wstring shortName(wide->size() + 1, L'\0');
  const DWORD n =
      ::GetShortPathNameW(wide->c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
  if (n == 0 || n >= shortName.size()) return false;
  shortName.resize(n);
  if (!InCodePage(shortName, narrow)) return false;
  *wide = shortName;
  return true;
}

// The security of a file that its owner alone may open: a protected access
// list (nothing inherited from the folder) of one entry, which allows
// everything to the well-known SID "owner rights" (S-1-3-4), that is to the
// file's owner, the user who creates it. Built by hand from the system's
// structures, so that no call of another DLL is needed.
class OwnerOnly {
 public:
  OwnerOnly() {
    SID owner{};
    owner.Revision = SID_REVISION;
    owner.SubAuthorityCount = 1;
    owner.IdentifierAuthority = SECURITY_CREATOR_SID_AUTHORITY;
    owner.SubAuthority[0] = SECURITY_CREATOR_OWNER_RIGHTS_RID;
    ACL header{};
    header.AclRevision = ACL_REVISION;
    header.AclSize = sizeof Bytes;
    header.AceCount = 1;
    ACCESS_ALLOWED_ACE entry{};
    entry.Header.AceType = ACCESS_ALLOWED_ACE_TYPE;
    entry.Header.AceSize = sizeof Bytes - sizeof header;
    entry.Mask = FILE_ALL_ACCESS;
    std::memcpy(Bytes, &header, sizeof header);
    std::memcpy(Bytes + sizeof header, &entry, offsetof(ACCESS_ALLOWED_ACE, SidStart));
    std::memcpy(Bytes + sizeof header + offsetof(ACCESS_ALLOWED_ACE, SidStart), &owner, SidSize);
    Descriptor.Revision = SECURITY_DESCRIPTOR_REVISION;
    Descriptor.Control = SE_DACL_PRESENT | SE_DACL_PROTECTED;
    Descriptor.Dacl = reinterpret_cast<ACL*>(Bytes);
    Attributes.nLength = sizeof Attributes;
    Attributes.lpSecurityDescriptor = &Descriptor;
    Attributes.bInheritHandle = FALSE;
  }
  SECURITY_ATTRIBUTES* Get() { return &Attributes; }

 private:
  // A SID of one sub-authority: the fixed part and one DWORD.
  static constexpr std::size_t SidSize = offsetof(SID, SubAuthority) + sizeof(DWORD);
  alignas(DWORD) std::uint8_t Bytes[sizeof(ACL) + offsetof(ACCESS_ALLOWED_ACE, SidStart) + SidSize];
  SECURITY_DESCRIPTOR Descriptor{};
  SECURITY_ATTRIBUTES Attributes{};
};

bool WriteAll(HANDLE handle, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD wrote = 0;
    if (!::WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &wrote,
                     nullptr) ||
        wrote == 0)
      return false;
    done += wrote;
  }
  return true;
}

}  // namespace

bool HasDesktop() { return true; }

bool WriteRedirectFile(const std::string& url, std::string* path, std::string* reason) {
  std::wstring folder;
  std::string narrowFolder;
  if (!TempFolder(&folder, &narrowFolder))
    return *reason = "the temp folder could not be found or named", false;
  OwnerOnly security;
  for (int i = 0; i < NameTries; ++i) {
    std::string stem;
    if (!RandomHex(8, &stem)) return *reason = "the system gave no random numbers", false;
    const std::string name = "62811cli-serve-" + stem + ".html";
    const std::wstring wide = folder + std::wstring(name.begin(), name.end());
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, security.Get(), CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      return *reason = LastErrorText(), false;
    }
    const bool written = WriteAll(handle, RedirectPage(url));
    if (!written) *reason = LastErrorText();
    ::CloseHandle(handle);
    if (written) return *path = narrowFolder + name, true;
    ::DeleteFileW(wide.c_str());
    return false;
  }
  return *reason = "no new name was free in the temp folder", false;
}

bool OpenInBrowser(const std::string& path) {
  const std::wstring file = WideName(path.c_str());
  // cmd.exe would take a % in the name for the start of a variable.
  if (file.empty() || file.find_first_of(L"%\"") != std::wstring::npos) return false;
  // cmd.exe from the system's folder, not one that the current folder holds.
  wchar_t system[MAX_PATH];
  const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  const std::wstring shell = std::wstring(system, n) + L"\\cmd.exe";
  std::wstring command = L"cmd.exe /c start \"\" \"" + file + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // No console window, and no handle of the server's (its sockets) handed on.
  if (!::CreateProcessW(shell.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process))
    return false;
  ::CloseHandle(process.hThread);
  // start returns once the browser has the file; its status tells whether
  // it could be started.
  DWORD status = 1;
  const bool ended = ::WaitForSingleObject(process.hProcess, StartTime) == WAIT_OBJECT_0 &&
                     ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hProcess);
  return ended && status == 0;
}

}  // namespace qvd::serve
