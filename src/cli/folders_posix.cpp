/*
 * Walks a folder with readdir, keeps the names that stat finds to be regular files, and appends
 * them sorted to the caller's list only once the walk has ended without an error.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "cli/folders.h"

namespace qvd::cli {

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ListFolderFiles(const std::string& folder, std::vector<std::string>* paths, Failure* failure) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return *failure = {Reason::System, static_cast<unsigned long>(errno)}, false;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::vector<std::string> found;
  errno = 0;
  while (const struct dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::string path = prefix + entry->d_name;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found.push_back(std::move(path));
    // readdir returns null both at the end and on failure, so errno must be zero before each call;
    // the stat above may have set it.
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) return *failure = {Reason::System, static_cast<unsigned long>(error)}, false;
  std::sort(found.begin(), found.end());
  paths->insert(paths->end(), found.begin(), found.end());
  return true;
}

}  // namespace qvd::cli
