// How 62811cli shows what a user gave it inside its messages: a value of any
// length is cut, so that a message stays one readable line.
#pragma once

#include <cstddef>
#include <string>

namespace qvd::cli {

// The most bytes of one given text that a message repeats.
constexpr std::size_t MessageQuoteMax = 80;

// text as a message repeats it: whole when it has at most MessageQuoteMax
// bytes, else its first bytes up to that many, cut where a UTF-8 character
// begins (never inside one), followed by "...".
std::string Cut(const std::string& text);

// Cut(text) in double quotes.
std::string Quoted(const std::string& text);

// Whether text is well-formed UTF-8.
bool IsUtf8(const std::string& text);

// name with C escapes for the bytes a line or a JSON text cannot carry as
// they are: \t, \n, \r, \a, \b, \v, \f, \" and \\, every other control byte,
// DEL and each byte that is not part of a UTF-8 character as \ooo (octal),
// as git quotes paths; well-formed UTF-8 stays.
std::string CEscaped(const std::string& name);

// A file name on a line of text: as it is, or, where CEscaped changes more
// than its backslashes (a Windows path's separators), CEscaped in double
// quotes (so that a newline or a tab in a name cannot break the line).
std::string LineName(const std::string& name);

}  // namespace qvd::cli
