// The folder of the program file: the platform edge of the panel list.
#include <string>

#include "panels/panel_list.h"

#ifdef _WIN32
// The one call needed from the system, declared here rather than pulling
// the whole platform header into this subsystem.
extern "C" __declspec(dllimport) unsigned long __stdcall GetModuleFileNameA(void* module,
                                                                            char* name,
                                                                            unsigned long size);
#else
#include <unistd.h>
#endif

namespace qvd {

std::string ProgramFolder() {
  char path[4096];
#ifdef _WIN32
  const unsigned long length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return {};
  const std::string full(path, length);
  const std::size_t cut = full.find_last_of('\\');
#else
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return {};
  const std::string full(path, static_cast<std::size_t>(length));
  const std::size_t cut = full.find_last_of('/');
#endif
  if (cut == std::string::npos) return {};
  return full.substr(0, cut);
}

}  // namespace qvd
