/*
 * Makes user-given text fit for one line of output, by cutting it or by escaping bytes. Utf8Length
 * decides for both IsUtf8 and CEscaped what counts as a whole character, and LineName builds on
 * CEscaped to choose between a plain and a quoted name. Cut looks only for the start of a
 * character and does not check that the text is well formed.
 */
#include "cli/quoting.h"

#include <cstdint>
#include <cstdio>

namespace qvd::cli {

namespace {

// The length of the well-formed UTF-8 character at text[at], or 0.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  const unsigned char first = static_cast<unsigned char>(text[at]);
  if (first < 0x80) return 1;
  std::size_t length;
  std::uint32_t code, least;
  // least is the smallest code that needs this length: the bytes C0 AF decode to 0x2F, below 0x80,
  // and are refused further down.
  if ((first & 0xE0) == 0xC0) length = 2, code = first & 0x1F, least = 0x80;
  else if ((first & 0xF0) == 0xE0) length = 3, code = first & 0x0F, least = 0x800;
  else if ((first & 0xF8) == 0xF0) length = 4, code = first & 0x07, least = 0x10000;
  else return 0;
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  // Not too long a form, no surrogate, nothing past U+10FFFF.
  if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

bool IsUtf8(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8Length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string CEscaped(const std::string& name) {
  std::string out;
  for (std::size_t at = 0; at < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[at]);
    const std::size_t length = Utf8Length(name, at);
    if (length > 1) {
      out.append(name, at, length);
      at += length;
      continue;
    }
    ++at;
    if (c >= 0x07 && c <= 0x0D) {
      out += '\\';
      // The letters stand in the order of the codes 0x07 to 0x0D: a newline, 0x0A, takes index 3,
      // the 'n'.
      out += "abtnvfr"[c - 0x07];
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char code[8];
      // Three digits always, so that a digit following in the name cannot be read as part of the
      // escape.
      std::snprintf(code, sizeof code, "\\%03o", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string LineName(const std::string& name) {
  const std::string escaped = CEscaped(name);
  // Backslashes alone (the separators of a Windows path) leave it as it is.
  std::string backslashes;
  for (const char c : name) backslashes += c == '\\' ? std::string(2, c) : std::string(1, c);
  // For C:\a both texts are C:\\a, so the name is returned unquoted; a tab in it would make them
  // differ.
  if (escaped == backslashes) return name;
  std::string quoted(1, '"');
  quoted += escaped;
  quoted += '"';
  return quoted;
}

std::string Cut(const std::string& text) {
  if (text.size() <= MessageQuoteMax) return text;
  std::size_t end = MessageQuoteMax;
  // Back to the first byte of the character at the cut (not 10xxxxxx).
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "...";
}

std::string Quoted(const std::string& text) {
  std::string quoted(1, '"');
  quoted += Cut(text);
  quoted += '"';
  return quoted;
}

}  // namespace qvd::cli
