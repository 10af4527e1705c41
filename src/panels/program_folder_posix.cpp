// The folder of the program file on POSIX systems (the command-line
// companion and the native tests): the target of /proc/self/exe.
#include <unistd.h>

#include <string>

#include "panels/program_folder.h"

namespace qvd {

std::string ProgramFolder() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return {};
  const std::string full(path, static_cast<std::size_t>(length));
  const std::size_t cut = full.find_last_of('/');
  if (cut == std::string::npos) return {};
  return full.substr(0, cut);
}

}  // namespace qvd
