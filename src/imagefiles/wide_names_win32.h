// Names as the Windows build's wide calls take and give them, for the rooms
// above that list folders themselves (62811cli's folder operands and
// wildcards): the same conversions as the file layer's.
#pragma once

#include <string>

namespace qvd {

// path as a wide call takes it: from the program's code page, and, where
// it is longer than the old MAX_PATH limit, made absolute with the prefix
// \\?\ in front (the calls of the code page stop at MAX_PATH, with it too).
std::wstring WideName(const char* path);

// A name a wide call gave, in the program's code page.
std::string NarrowName(const wchar_t* name);

}  // namespace qvd
