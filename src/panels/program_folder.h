// The folder of the program file, where the panel definitions lie: the
// platform edge of the panel list, with one side per platform
// (program_folder_posix.cpp, program_folder_win32.cpp).
#pragma once

#include <string>

namespace qvd {

// The folder the program file lies in, without a separator at its end;
// empty when it cannot be told.
std::string ProgramFolder();

}  // namespace qvd
