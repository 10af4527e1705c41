// The folder of the program file on Windows: the module file name of the
// running program.
#include <windows.h>

#include <string>

#include "panels/program_folder.h"

namespace qvd {

std::string ProgramFolder() {
  char path[4096];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return {};
  const std::string full(path, length);
  const std::size_t cut = full.find_last_of('\\');
  if (cut == std::string::npos) return {};
  return full.substr(0, cut);
}

}  // namespace qvd
