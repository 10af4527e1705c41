// Random numbers from the system for the server's token and session ids:
// the system's generator on one side per platform (random_posix.cpp,
// random_win32.cpp), written out as hexadecimal digits in random.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvd::serve {

// Fills count bytes from the system's generator; false when it gives none.
bool SystemRandom(std::uint8_t* bytes, std::size_t count);

// count random bytes from the system's generator as 2 * count lower-case
// hexadecimal digits; false (text left empty) when the system gives none.
bool RandomHex(std::size_t count, std::string* text);

}  // namespace qvd::serve
