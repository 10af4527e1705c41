// Reading numbers typed into page controls: hexadecimal, and decimal with
// up to three places after the point.
#pragma once

#include <windows.h>

#include <cstdint>

namespace qvd {

bool ReadHexField(HWND page, int control, std::uint32_t* value);
bool ReadDecimalField(HWND page, int control, std::uint32_t* integer, std::uint32_t* thousandths);
// The text rules of the two readers, on a text of at most 39 characters.
bool ParseHexText(const char* text, std::uint32_t* value);
bool ParseDecimalText(const char* text, std::uint32_t* integer, std::uint32_t* thousandths);

}  // namespace qvd
