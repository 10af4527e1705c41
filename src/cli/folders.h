// Folders named as file operands (configure PATH...): one side per platform
// (folders_posix.cpp, folders_win32.cpp).
#pragma once

#include <string>
#include <vector>

#include "model/reason.h"

namespace qvd::cli {

// Whether path names a folder now (through symbolic links).
bool IsFolder(const std::string& path);

// The regular files directly in folder (through symbolic links; not those
// of its subfolders, not the hidden ones: a name that begins with a dot, or
// on Windows the hidden and system files), each as folder, a separator and
// its name, in the byte order of the names. False with the system's code
// in *failure when the folder cannot be listed.
bool ListFolderFiles(const std::string& folder, std::vector<std::string>* paths, Failure* failure);

}  // namespace qvd::cli
