// Random numbers from the system for the server's token and session ids:
// one side per platform (random_posix.cpp, random_win32.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace qvd::serve {

// count random bytes from the system's generator as 2 * count lower-case
// hexadecimal digits; false (text left empty) when the system gives none.
bool RandomHex(std::size_t count, std::string* text);

}  // namespace qvd::serve
