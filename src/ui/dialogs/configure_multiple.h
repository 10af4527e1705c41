// Configure Multiple (IDD_CONFIGURE_MULTIPLE): writes the current configuration into
// many program images at once, each patched in place.
#pragma once

#include <windows.h>

namespace qvd {

// Runs the dialog modally. initialFiles: names each ended by a zero byte,
// the sequence by an empty name; nullptr for none. The names are listed as
// they are, without any test.
void ShowConfigureMultiple(HWND owner, const char* initialFiles);

}  // namespace qvd
