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

}  // namespace qvd::cli
