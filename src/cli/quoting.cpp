#include "cli/quoting.h"

namespace qvd::cli {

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
