// Line ends of generated texts: composed with line feeds, written with CR LF.
#pragma once

#include <cstddef>

namespace qvd {

// Returned by ConvertLineEnds when the converted text would not fit.
constexpr std::size_t LineEndsTooLong = static_cast<std::size_t>(-1);

// Turns, in place, every line feed of the zero-terminated text that does not
// follow a carriage return into CR LF and returns the new length. A pair that
// is already CR LF stays as it is, so converting twice changes nothing.
// capacity is the size of the buffer; when the converted text and its zero
// would not fit, the text is left unchanged and LineEndsTooLong is returned.
std::size_t ConvertLineEnds(char* text, std::size_t capacity);

}  // namespace qvd
