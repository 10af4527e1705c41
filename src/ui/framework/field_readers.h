// Reading numbers typed into page controls: hexadecimal, and decimal with
// up to three places after the point.
#pragma once

#include <windows.h>

#include <cstdint>

namespace qvd {

bool ReadHexField(HWND page, int control, std::uint32_t* value);
bool ReadDecimalField(HWND page, int control, std::uint32_t* integer, std::uint32_t* thousandths);

}  // namespace qvd
