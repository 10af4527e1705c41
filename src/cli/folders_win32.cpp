/*
 * Lists a folder through the wide find calls into a local list, then sorts it and appends it to
 * the caller's list only when the search ended because no files were left.
 */
#include <windows.h>

#include <algorithm>

#include "cli/folders.h"
#include "imagefiles/wide_names_win32.h"

namespace qvd::cli {

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(WideName(path.c_str()).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ListFolderFiles(const std::string& folder, std::vector<std::string>* paths, Failure* failure) {
  // A backslash after "C:" would name the root of the drive instead of its current folder, so a
  // colon ends the prefix as a separator does.
  const char last = folder.empty() ? '\0' : folder.back();
  const std::string prefix =
      folder.empty() || last == '\\' || last == '/' || last == ':' ? folder : folder + "\\";
  // The wide calls, so that a folder of a long name is listed too.
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(WideName((prefix + "*").c_str()).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return *failure = {Reason::System, ::GetLastError()}, false;
  constexpr DWORD passed = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  std::vector<std::string> names;
  do {
    if (found.cFileName[0] == L'.' || (found.dwFileAttributes & passed)) continue;
    names.push_back(prefix + NarrowName(found.cFileName));
  } while (::FindNextFileW(search, &found));
  // Read before FindClose, which could replace the code that tells the normal end from a failure.
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return *failure = {Reason::System, error}, false;
  std::sort(names.begin(), names.end());
  paths->insert(paths->end(), names.begin(), names.end());
  return true;
}

}  // namespace qvd::cli
