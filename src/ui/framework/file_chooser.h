// The system's Open and Save As dialogs as the program asks for a file.
#pragma once

#include <windows.h>

namespace qvd {

// The Open dialog with CF_OPEN, else the Save As dialog; true when a file
// was chosen, its name then in path.
bool ChooseFile(HWND owner, char* path, int capacity, int filterIndex, const char* title,
                const char* filters, const char* defaultExtension, unsigned options);

// ChooseFile options.
constexpr unsigned CF_OPEN = 0x01;
constexpr unsigned CF_KEEPNAME = 0x04;
constexpr unsigned CF_ASKOVERWRITE = 0x08;
constexpr unsigned CF_UPPERCASE = 0x10;
constexpr unsigned CF_MUSTEXIST = 0x20;

}  // namespace qvd
