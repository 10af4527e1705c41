#include "export/line_ends.h"

#include <cstring>

namespace qvd {

std::size_t ConvertLineEnds(char* text, std::size_t capacity) {
  const std::size_t length = std::strlen(text);
  std::size_t lone = 0;
  for (std::size_t i = 0; i < length; ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++lone;
  if (lone == 0) return length;
  if (length + lone + 1 > capacity) return LineEndsTooLong;

  // Walk from the end (the zero included) towards the start, inserting a
  // carriage return before every lone line feed until all are in.
  const std::size_t added = lone;
  std::size_t from = length + 1;
  std::size_t to = length + lone + 1;
  while (lone > 0) {
    --from;
    --to;
    text[to] = text[from];
    if (text[from] == '\n' && (from == 0 || text[from - 1] != '\r')) {
      text[--to] = '\r';
      --lone;
    }
  }
  return length + added;
}

}  // namespace qvd
